# The POP3 session against the real test servers (Dovecot, and Dante as SOCKS
# 4 and SOCKS 5 proxy), which the mailservers fixture starts.
if(NOT PW_NATIVE)
  pw_add_test(pw_engine_server_tests
    SOURCES pop3_server_test.cpp session_checks.cpp
    LIBS pw_engine pw_test_support pw_resources
    SERVERS)
endif()

# The POP3 session over TLS against the servers with TLS, through the proxy
# and a relay of the test's own.
if(NOT PW_NATIVE)
  pw_add_test(pw_engine_tls_server_tests
    SOURCES pop3_tls_server_test.cpp session_checks.cpp
    LIBS pw_engine pw_test_support pw_resources
    SERVERS)
endif()
