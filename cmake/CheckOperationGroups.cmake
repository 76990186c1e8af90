# Fails when an operation of the device-operation interface stands in files of different groups in the two
# device managers. Run as
#   cmake -DROOT=<folder> -P cmake/CheckOperationGroups.cmake
# ROOT holds IComManager.h (anywhere below it), ComManager/ and MockComManager/. An operation's group is the
# name of the file that defines it without the manager's prefix: ComManagerLogs.cpp and MockComManagerLogs.cpp
# are the group Logs, ComManager.cpp and MockComManager.cpp the manager object. An operation that one manager
# leaves to the interface's own body is not compared; one defined in two files of a manager is reported.
cmake_minimum_required(VERSION 3.25)

if(NOT ROOT OR NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "CheckOperationGroups: no source folder (-DROOT=...)")
endif()

file(GLOB_RECURSE interface LIST_DIRECTORIES false "${ROOT}/IComManager.h")
list(LENGTH interface count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "CheckOperationGroups: ${count} IComManager.h below ${ROOT}, one expected")
endif()

# The operations: every virtual member but the destructor.
file(STRINGS "${interface}" declarations REGEX "virtual [^~(]*[^A-Za-z0-9_~][A-Za-z0-9_]+\\(")
set(operations "")
foreach(line IN LISTS declarations)
  if(line MATCHES "([A-Za-z0-9_]+)\\(")
    list(APPEND operations "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES operations)
if(NOT operations)
  message(FATAL_ERROR "CheckOperationGroups: no operations in ${interface}")
endif()

set(problems 0)

# Sets group_<manager>_<operation> from the definitions `<type> <class>::<operation>(` that open a line.
function(read_groups manager class)
  file(GLOB sources LIST_DIRECTORIES false "${ROOT}/${manager}/*.cpp")
  set(problems ${problems})
  foreach(source IN LISTS sources)
    get_filename_component(name "${source}" NAME_WE)
    string(REGEX REPLACE "^${class}" "" group "${name}")
    if(group STREQUAL "")
      set(group "(the manager object)")
    endif()
    file(STRINGS "${source}" definitions REGEX "^[A-Za-z].*[^A-Za-z0-9_]${class}::[A-Za-z0-9_]+\\(")
    foreach(line IN LISTS definitions)
      if(NOT line MATCHES "[^A-Za-z0-9_]${class}::([A-Za-z0-9_]+)\\(")
        continue()
      endif()
      set(operation "${CMAKE_MATCH_1}")
      if(NOT operation IN_LIST operations)
        continue()
      endif()
      if(DEFINED group_${manager}_${operation} AND NOT group_${manager}_${operation} STREQUAL group)
        message("${operation}: defined in ${manager} as ${group_${manager}_${operation}} and ${group}")
        math(EXPR problems "${problems} + 1")
      endif()
      set(group_${manager}_${operation} "${group}" PARENT_SCOPE)
      set(group_${manager}_${operation} "${group}")
    endforeach()
  endforeach()
  set(problems ${problems} PARENT_SCOPE)
endfunction()

read_groups(ComManager ComManager)
read_groups(MockComManager MockComManager)

foreach(operation IN LISTS operations)
  if(NOT DEFINED group_ComManager_${operation} OR NOT DEFINED group_MockComManager_${operation})
    continue()
  endif()
  if(NOT group_ComManager_${operation} STREQUAL group_MockComManager_${operation})
    message("${operation}: ComManager group ${group_ComManager_${operation}}, "
            "MockComManager group ${group_MockComManager_${operation}}")
    math(EXPR problems "${problems} + 1")
  endif()
endforeach()

if(problems GREATER 0)
  message(FATAL_ERROR "CheckOperationGroups: ${problems} operation(s) out of their group")
endif()
list(LENGTH operations total)
message(STATUS "CheckOperationGroups: ${total} operations, each in one group of both managers")
