# Writes a source file defining FUNCTION (declared in HEADER) to return a hash of SETTINGS and of
# every file in INPUTS, so that data made by other code or other build settings is never trusted.
#
#   cmake -DOUTPUT=FILE.cpp -DHEADER=a/b.h -DFUNCTION=ns::Key -DWHAT=TEXT -DSETTINGS=TEXT
#         -DINPUTS=a|b|c -P WriteSourceKey.cmake
string(REPLACE "|" ";" inputs "${INPUTS}")
set(text "${SETTINGS}")
foreach(input IN LISTS inputs)
  file(SHA256 "${input}" hash)
  get_filename_component(name "${input}" NAME)
  string(APPEND text "\n${name} ${hash}")
endforeach()
string(SHA256 key "${text}")
file(WRITE "${OUTPUT}.new"
  "// Made by the build from the sources and settings that shape ${WHAT}.\n"
  "#include \"${HEADER}\"\n\n"
  "std::string_view ${FUNCTION}() {\n"
  "    return \"${key}\";\n"
  "}\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
