# The text table: i18n/<locale>.json turned into C++ (the table and its typed accessors) at build
# time, so that a wrong key or parameter fails the build.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(QV_I18N_DIR ${CMAKE_SOURCE_DIR}/i18n)
set(QV_I18N_OUT ${CMAKE_BINARY_DIR}/generated/i18n)
set(QV_I18N_TABLES)
foreach(locale IN ITEMS en de es fr it)
    list(APPEND QV_I18N_TABLES ${QV_I18N_DIR}/${locale}.json)
endforeach()

add_custom_command(
    OUTPUT ${QV_I18N_OUT}/translations.g.h ${QV_I18N_OUT}/translations.g.cpp
    COMMAND Python3::Interpreter ${QV_I18N_DIR}/generate_translations.py ${QV_I18N_DIR} ${QV_I18N_OUT}
    DEPENDS ${QV_I18N_DIR}/generate_translations.py ${QV_I18N_TABLES}
    COMMENT "Generating the text table"
    VERBATIM)

set_source_files_properties(${QV_I18N_OUT}/translations.g.h ${QV_I18N_OUT}/translations.g.cpp
    PROPERTIES GENERATED TRUE SKIP_AUTOGEN ON)
target_sources(qv_i18n_objects PRIVATE ${QV_I18N_OUT}/translations.g.h ${QV_I18N_OUT}/translations.g.cpp)
