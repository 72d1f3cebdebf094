# Writes the source file that defines SoundCache::Key(): a hash of everything that shapes the
# built-in sounds' samples, so a cache made by other code or other build settings is never trusted.
#
#   cmake -DOUTPUT=FILE.cpp -DSETTINGS=TEXT -DINPUTS=a|b|c -P SoundCacheKey.cmake
string(REPLACE "|" ";" inputs "${INPUTS}")
set(text "${SETTINGS}")
foreach(input IN LISTS inputs)
  file(SHA256 "${input}" hash)
  get_filename_component(name "${input}" NAME)
  string(APPEND text "\n${name} ${hash}")
endforeach()
string(SHA256 key "${text}")
file(WRITE "${OUTPUT}.new"
  "// Made by the build from the sources and settings that shape the built-in sounds.\n"
  "#include \"engine/audio/SoundCache.h\"\n\n"
  "std::string_view engine::audio::SoundCache::Key() {\n"
  "    return \"${key}\";\n"
  "}\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
