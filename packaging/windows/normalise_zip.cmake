# Run by CPack once the zip is made: a zip keeps the packer's user and group
# ids (and a time with each entry), so that the same files packed by
# another user would make other bytes. strip-nondeterminism clears the ids
# and sets every time to SOURCE_DATE_EPOCH's (to its own fixed time without).
set(timestamp "")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(timestamp --timestamp $ENV{SOURCE_DATE_EPOCH})
endif()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  execute_process(COMMAND ${CPACK_MOWLARK_STRIP_NONDETERMINISM} --type zip ${timestamp} ${package}
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
