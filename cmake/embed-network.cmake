# Writes a C++ source holding the bytes of a network file, for the modern evaluation to read at
# start-up: cmake -DINPUT=FILE -DNAME=NAME -DOUTPUT=SOURCE -P embed-network.cmake. The bytes are one
# string literal of \x escapes (every byte escaped, so no escape runs into the next character), which
# compilers read far faster than a list of numbers.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR bytes "${digits} / 2")
string(REGEX REPLACE "(..)" "\\\\x\\1" escaped "${hex}")
# 64 bytes a line.
string(REPEAT "...." 64 line)
string(REGEX REPLACE "(${line})" "\\1\"\n    \"" escaped "${escaped}")
file(WRITE ${OUTPUT}.tmp
     "// Written by cmake/embed-network.cmake from ${NAME}: do not edit.\n"
     "#include <cstddef>\n\n"
     "extern const unsigned char EMBEDDED_NETWORK[];\n"
     "extern const size_t EMBEDDED_NETWORK_SIZE;\n"
     "extern const char EMBEDDED_NETWORK_NAME[];\n\n"
     "alignas(64) const unsigned char EMBEDDED_NETWORK[${bytes} + 1] =\n    \"${escaped}\";\n"
     "const size_t EMBEDDED_NETWORK_SIZE = ${bytes};\n"
     "const char EMBEDDED_NETWORK_NAME[] = \"${NAME}\";\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
