# Writes a JSON document holding one 20 MB string: too large to keep in the repository, read by the JSON
# replay test beside the seed corpus.  cmake -DOUT=<file> -P LargeJson.cmake
string(REPEAT "0123456789abcdef" 65536 _mb)
file(WRITE ${OUT} "{\"big\":\"")
foreach(_i RANGE 1 20)
    file(APPEND ${OUT} "${_mb}")
endforeach()
file(APPEND ${OUT} "\",\"big\":\"last wins\",\"tail\":[1,2]}")
