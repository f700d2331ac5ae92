# Run at build time (cmake -P): writes OUT, a C++ unit holding the launcher's
# two fonts as byte arrays, from the files KARLA and ROBOTO.
foreach(var KARLA ROBOTO OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed_fonts.cmake needs -D${var}=...")
  endif()
endforeach()

function(font_array name file result)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "The launcher's font ${file} is missing")
  endif()
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
  set(${result}
      "extern const unsigned char ${name}[${size}] = {\n${bytes}};\nextern const std::size_t ${name}_size = ${size};\n"
      PARENT_SCOPE)
endfunction()

font_array(k_font_karla "${KARLA}" karla)
font_array(k_font_roboto "${ROBOTO}" roboto)
file(WRITE "${OUT}.tmp"
     "// Generated at build time from ${KARLA} and ${ROBOTO}.\n#include \"host/launcher/launcher_fonts.h\"\n\n"
     "${karla}\n${roboto}")
file(RENAME "${OUT}.tmp" "${OUT}")
