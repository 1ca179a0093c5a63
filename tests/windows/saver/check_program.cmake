# Checks what makes Tezsaver.scr a Windows program of its own, beside its
# tables (check_pe.cmake): a 32-bit image for the GUI of the Windows it
# needs, and its resources.
#   cmake -DOBJDUMP=... -DWINDRES=... -DPROGRAM=path -DVERSION=1.0.0 -P check_program.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed")
endif()
execute_process(COMMAND ${WINDRES} -i ${PROGRAM} -O rc OUTPUT_VARIABLE resources
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${WINDRES} cannot read the resources of ${PROGRAM}")
endif()

set(errors "")
macro(expect text haystack what)
  string(FIND "${${haystack}}" "${text}" at)
  if(at EQUAL -1)
    string(APPEND errors "  ${what}\n")
  endif()
endmacro()

expect("Magic\t\t\t010b\t(PE32)" dump "not a 32-bit image (PE32)")
expect("(Windows GUI)" dump "not a program of the Windows GUI subsystem")
expect("RT_GROUP_ICON" resources "no icon")
expect("1, \"Protector de pantalla da TEZ\"" resources
       "no string 1, the name the display settings list")
expect("VALUE \"FileVersion\", \"${VERSION}\"" resources "no file version ${VERSION}")
expect("VALUE \"ProductVersion\", \"${VERSION}\"" resources "no product version ${VERSION}")
expect("VALUE \"OriginalFilename\", \"Tezsaver.scr\"" resources "no original file name")
# The oldest Windows that has every function it imports: XP SP1 (5.1), for
# SetDllDirectoryW.
foreach(field OSystem Subsystem)
  expect("Major${field}Version\t5\n" dump "the header's Major${field}Version is not 5")
  expect("Minor${field}Version\t1\n" dump "the header's Minor${field}Version is not 1")
endforeach()
expect("RT_MANIFEST" resources "no manifest")
# Its writes go where it means them, never to a virtual store.
expect("requestedExecutionLevel level=\"\"asInvoker\"\"" resources
       "the manifest does not ask to run as the invoker")
expect("/* Type: rcdata" resources "no puzzle picture (RCDATA)")
foreach(id 101 102 103)
  expect("${id} 2 /* RT_BITMAP */" resources "no bitmap ${id}")
endforeach()

if(errors)
  message(FATAL_ERROR "${PROGRAM}:\n${errors}")
endif()
file(SIZE ${PROGRAM} size)
message(STATUS "${PROGRAM}: PE32, Windows GUI, version ${VERSION}, ${size} bytes")
