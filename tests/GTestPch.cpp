// The object the tests' precompiled GoogleTest header is made with (tests/CMakeLists.txt).
