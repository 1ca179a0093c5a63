# ctest credits.table_is_current: TOOL (make_credit_table) makes exactly TABLE
# of TEXTS, and refuses each bad texts file in DATA with a message.
execute_process(COMMAND ${TOOL} ${TEXTS} OUTPUT_VARIABLE made RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_credit_table failed on ${TEXTS}")
endif()
file(READ ${TABLE} committed)
if(NOT made STREQUAL committed)
  message(FATAL_ERROR "${TABLE} is not what make_credit_table makes of ${TEXTS}: "
                      "build the target credit_table to write it anew")
endif()

foreach(bad not_code_page three_texts bad_line)
  execute_process(COMMAND ${TOOL} ${DATA}/${bad}.txt
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
  if(status EQUAL 0 OR NOT said MATCHES "^make_credit_table: ")
    message(FATAL_ERROR "${bad}.txt: expected a refusal with a message, got ${status}: ${said}")
  endif()
endforeach()
