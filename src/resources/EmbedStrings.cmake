file(READ ${IN} text)
file(WRITE ${OUT} "extern const char* const kNimbaraStringTable;\nconst char* const kNimbaraStringTable = R\"nimbara_strings(${text})nimbara_strings\";\n")
