# Each program of the README is the part of a source file between its two "// README" lines, which
# the suite builds and runs; this keeps the README's copy the same. The code loses the indentation
# of the marker lines.
#   cmake -DSOURCE_DIR=<kit source> -DPROGRAM=<file below it> -P readme_code_test.cmake
set(program ${SOURCE_DIR}/${PROGRAM})
file(READ ${program} source)
string(REGEX MATCHALL "// README\n" markers "${source}")
list(LENGTH markers count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "${program} needs exactly two \"// README\" lines, has ${count}")
endif()
string(FIND "${source}" "// README\n" first)
string(FIND "${source}" "// README\n" last REVERSE)
math(EXPR begin "${first} + 10")
math(EXPR length "${last} - ${begin}")
string(SUBSTRING "${source}" ${begin} ${length} code)

# The indentation of the first marker, taken off every line of the code.
string(SUBSTRING "${source}" 0 ${first} before)
string(FIND "${before}" "\n" line_start REVERSE)
math(EXPR line_start "${line_start} + 1")
math(EXPR indent_length "${first} - ${line_start}")
if(indent_length GREATER 0)
  string(SUBSTRING "${source}" ${line_start} ${indent_length} indent)
  string(REPLACE "\n${indent}" "\n" code "\n${code}")
  string(SUBSTRING "${code}" 1 -1 code)
endif()

file(READ ${SOURCE_DIR}/README.md readme)
string(FIND "${readme}" "```cpp\n${code}```\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README.md has no ```cpp block that is the code between the \"// README\" lines "
                      "of ${PROGRAM}; copy that code into it as it stands")
endif()
