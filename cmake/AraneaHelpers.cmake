# aranea_library(name SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static library whose include root is src/ (headers are included as "platform/core/x.h").
function(aranea_library name)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${ARANEA_ROOT}/src ${ARANEA_ROOT})
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
endfunction()

# aranea_test(name SOURCES ... LIBS ... [LABELS ...] [ENV ...] [LOCK name])
# One GoogleTest executable; every case is a CTest test. Cases of executables sharing a LOCK
# never run at the same time (several games a case each would starve one another).
function(aranea_test name)
  cmake_parse_arguments(A "" "LOCK" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${ARANEA_ROOT}/tests)
  target_compile_definitions(${name} PRIVATE
    ARANEA_ASSET_SOURCE="${ARANEA_ASSET_SOURCE}"
    ARANEA_ASSET_BUILD="${ARANEA_ASSET_BUILD}"
    ARANEA_BINARY_DIR="${CMAKE_BINARY_DIR}")
  include(GoogleTest)
  set(props)
  # The discovered tests' properties reach CTest as one flat list, so a value may not be a
  # list itself: a second label would be read as a property's name and swallow the lock.
  # Labels are joined into one ("scene-slow": `ctest -L slow` still finds it).
  if(A_LOCK)
    list(APPEND props RESOURCE_LOCK "${A_LOCK}")
  endif()
  list(LENGTH A_ENV env_count)
  if(env_count GREATER 1)
    message(FATAL_ERROR "aranea_test(${name}): one ENV entry at most")
  endif()
  if(A_ENV)
    list(APPEND props ENVIRONMENT "${A_ENV}")
  endif()
  if(A_LABELS)
    list(JOIN A_LABELS "-" labels)
    list(APPEND props LABELS "${labels}")
  endif()
  if(props)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
