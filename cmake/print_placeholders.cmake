# cmake -DLIST=qz_placeholders.txt -P print_placeholders.cmake
# Prints a program's placeholder list, then how many it holds.
file(READ ${LIST} text)
file(STRINGS ${LIST} rows)
list(LENGTH rows n)
execute_process(COMMAND ${CMAKE_COMMAND} -E echo_append "${text}")
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "placeholders left: ${n}")
