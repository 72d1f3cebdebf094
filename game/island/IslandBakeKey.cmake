# Writes the source file that defines game::island::IslandBakeKey(): a hash of everything that
# shapes the baked island's meshes, so a bake made by other code or other build settings is never
# trusted.
#
#   cmake -DOUTPUT=FILE.cpp -DSETTINGS=TEXT -DINPUTS=a|b|c -P IslandBakeKey.cmake
string(REPLACE "|" ";" inputs "${INPUTS}")
set(text "${SETTINGS}")
foreach(input IN LISTS inputs)
  file(SHA256 "${input}" hash)
  get_filename_component(name "${input}" NAME)
  string(APPEND text "\n${name} ${hash}")
endforeach()
string(SHA256 key "${text}")
file(WRITE "${OUTPUT}.new"
  "// Made by the build from the sources and settings that shape the baked island.\n"
  "#include \"game/island/IslandBake.h\"\n\n"
  "std::string_view game::island::IslandBakeKey() {\n"
  "    return \"${key}\";\n"
  "}\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
