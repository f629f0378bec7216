# Message dates and saved message files. The name rule and the date reading
# are platform-free and also run natively under the sanitizers.
pw_add_test(pw_message_date_tests
  SOURCES message_date_test.cpp
  LIBS pw_engine_pure)

if(NOT PW_NATIVE)
  pw_add_test(pw_message_file_tests
    SOURCES message_file_test.cpp
    LIBS pw_engine pw_test_files pw_resources)
endif()
