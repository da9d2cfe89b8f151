# The README's program is the part of examples/consumer/consumer.cpp between its two "// README"
# lines, which the install test builds and runs; this keeps the README's copy the same.
#   cmake -DSOURCE_DIR=<kit source> -P readme_code_test.cmake
set(program ${SOURCE_DIR}/examples/consumer/consumer.cpp)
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

file(READ ${SOURCE_DIR}/README.md readme)
string(FIND "${readme}" "```cpp\n${code}```\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README.md has no ```cpp block that is the code between the \"// README\" lines "
                      "of examples/consumer/consumer.cpp; copy that code into it as it stands")
endif()
