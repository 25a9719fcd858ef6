# Writes OUTPUT, a C++ source defining the FormResource SYMBOL with the bytes
# of INPUT, byte for byte (as numbers, so no byte of the text can end a
# literal early). Run by devcollect_embed_form at build time.

file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(([^,]*,){16})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
     "// Generated from ${NAME} when the program is built; do not edit.\n"
     "#include \"forms/form_resource.h\"\n\n"
     "namespace {\nconstexpr char kText[] = {\n    ${bytes}'\\0'};\n}  // namespace\n\n"
     "extern const FormResource ${SYMBOL};\n"
     "const FormResource ${SYMBOL}{\"${NAME}\", {kText, sizeof kText - 1}};\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
