# PwCheckExports.cmake: run after the filter plug-in is linked (cmake -P):
# its export table must hold exactly the seven plain names, with no
# calling-convention decoration, in either architecture. The build fails
# otherwise, so that no build, the deliverables' included, ships a library
# the program cannot bind.
#   cmake -DOBJDUMP=... -DLIBRARY=... -P PwCheckExports.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE table RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${LIBRARY}: objdump failed")
endif()
# The name table: after its heading, one line "[ n] name" per export.
string(FIND "${table}" "[Ordinal/Name Pointer] Table" start)
if(start LESS 0)
  message(FATAL_ERROR "${LIBRARY} has no export name table")
endif()
string(SUBSTRING "${table}" ${start} -1 table)
string(REPLACE "\n" ";" lines "${table}")
list(REMOVE_AT lines 0)
set(names "")
foreach(line IN LISTS lines)
  string(FIND "${line}" "] " close)
  if(close LESS 0)
    break()
  endif()
  math(EXPR close "${close} + 2")
  string(SUBSTRING "${line}" ${close} -1 name)
  string(STRIP "${name}" name)
  list(APPEND names "${name}")
endforeach()
list(SORT names)
set(expected Filter_AssignGlobal Filter_BlockMsgDlg Filter_ChangePath Filter_Close Filter_GetMsgAction
             Filter_Initialize Filter_Modify)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "${LIBRARY} exports \"${names}\", not the plain names \"${expected}\"")
endif()
