# libxlsxwriter, minizip and expat built from their released sources
# (TOOLSET_SHEET_SOURCES, unpacked by scripts/sheet-sources from Debian's
# source packages) as static libraries, for a system that has none of them:
# Windows and the browser (and zlib with them where the system lacks it). One minizip serves both libxlsxwriter's writing
# and sheet2dbf's reading (libxlsxwriter's own copy would define its
# functions a second time). Their code is theirs: built with their own
# warnings left unshown, never as errors of ours.
enable_language(C)
function(toolset_sheet_source out pattern)
  file(GLOB found LIST_DIRECTORIES true "${TOOLSET_SHEET_SOURCES}/${pattern}")
  list(FILTER found EXCLUDE REGEX "\\.(dsc|tar\\..*|diff\\..*)$")
  if(NOT found)
    message(FATAL_ERROR "TOOLSET_SHEET_SOURCES: no ${pattern} in ${TOOLSET_SHEET_SOURCES} (scripts/sheet-sources unpacks it)")
  endif()
  list(GET found 0 first)
  set(${out} ${first} PARENT_SCOPE)
endfunction()
toolset_sheet_source(sheet_xlsxwriter_dir "libxlsxwriter-*")
toolset_sheet_source(sheet_minizip_dir "minizip-*")
toolset_sheet_source(sheet_expat_dir "expat-*")

# zlib too where the system has none (the browser: emscripten's own port
# is not in Debian's frozen cache), from its source in the same folder.
if(NOT ZLIB_FOUND)
  file(GLOB sheet_zlib_dirs LIST_DIRECTORIES true "${TOOLSET_SHEET_SOURCES}/zlib-*")
  list(FILTER sheet_zlib_dirs EXCLUDE REGEX "\\.(dsc|tar\\..*|diff\\..*)$")
  if(sheet_zlib_dirs)
    list(GET sheet_zlib_dirs 0 sheet_zlib_dir)
    add_library(toolset_zlib STATIC
      ${sheet_zlib_dir}/adler32.c ${sheet_zlib_dir}/crc32.c ${sheet_zlib_dir}/deflate.c
      ${sheet_zlib_dir}/inflate.c ${sheet_zlib_dir}/inftrees.c ${sheet_zlib_dir}/inffast.c
      ${sheet_zlib_dir}/trees.c ${sheet_zlib_dir}/zutil.c)
    target_include_directories(toolset_zlib SYSTEM PUBLIC ${sheet_zlib_dir})
    set_target_properties(toolset_zlib PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
    target_compile_options(toolset_zlib PRIVATE -w)
    add_library(ZLIB::ZLIB ALIAS toolset_zlib)
    set(ZLIB_FOUND TRUE)
  endif()
endif()

function(toolset_third_party target)
  set_target_properties(${target} PROPERTIES COMPILE_WARNING_AS_ERROR OFF POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${target} PRIVATE -w)
endfunction()

# minizip, its headers as <minizip/zip.h> (libxlsxwriter's name) and <zip.h>.
set(sheet_minizip_include ${CMAKE_BINARY_DIR}/third_party/include)
foreach(header zip.h unzip.h ioapi.h crypt.h)
  configure_file(${sheet_minizip_dir}/${header} ${sheet_minizip_include}/minizip/${header} COPYONLY)
endforeach()
add_library(toolset_minizip STATIC
  ${sheet_minizip_dir}/ioapi.c ${sheet_minizip_dir}/zip.c ${sheet_minizip_dir}/unzip.c)
target_include_directories(toolset_minizip SYSTEM PUBLIC ${sheet_minizip_include}/minizip ${sheet_minizip_include})
target_compile_definitions(toolset_minizip PRIVATE NOCRYPT NOUNCRYPT)
target_link_libraries(toolset_minizip PUBLIC ZLIB::ZLIB)
toolset_third_party(toolset_minizip)

# libxlsxwriter with that minizip, its temporary files in the folder that
# the caller names.
file(GLOB sheet_xlsxwriter_sources ${sheet_xlsxwriter_dir}/src/*.c)
add_library(toolset_xlsxwriter STATIC ${sheet_xlsxwriter_sources}
  ${sheet_xlsxwriter_dir}/third_party/tmpfileplus/tmpfileplus.c
  ${sheet_xlsxwriter_dir}/third_party/md5/md5.c)
target_include_directories(toolset_xlsxwriter SYSTEM PUBLIC ${sheet_xlsxwriter_dir}/include)
target_compile_definitions(toolset_xlsxwriter PRIVATE USE_SYSTEM_MINIZIP NOCRYPT NOUNCRYPT)
target_link_libraries(toolset_xlsxwriter PUBLIC toolset_minizip)
toolset_third_party(toolset_xlsxwriter)

# expat's three sources with the configuration of its own build for this
# system, as a static library.
set(sheet_expat_lib ${sheet_expat_dir}/expat/lib)
add_library(toolset_expat STATIC
  ${sheet_expat_lib}/xmlparse.c ${sheet_expat_lib}/xmlrole.c ${sheet_expat_lib}/xmltok.c)
target_include_directories(toolset_expat SYSTEM PUBLIC ${sheet_expat_lib})
target_include_directories(toolset_expat PRIVATE ${CMAKE_BINARY_DIR}/third_party/expat)
target_compile_definitions(toolset_expat PUBLIC XML_STATIC PRIVATE XML_NS XML_DTD XML_GE=1
  XML_CONTEXT_BYTES=1024 HAVE_EXPAT_CONFIG_H)
toolset_third_party(toolset_expat)
# Its configuration header: the byte order, and where its hash salt comes
# from (the system's random numbers: getrandom on Linux, /dev/urandom in
# the browser, rand_s on Windows, which expat takes by itself there).
include(TestBigEndian)
test_big_endian(sheet_big_endian)
if(sheet_big_endian)
  set(sheet_byteorder 4321)
else()
  set(sheet_byteorder 1234)
endif()
set(sheet_expat_config "#define BYTEORDER ${sheet_byteorder}\n#define XML_NS 1\n#define XML_DTD 1\n#define XML_CONTEXT_BYTES 1024\n#define HAVE_MEMMOVE 1\n")
if(EMSCRIPTEN)
  # emscripten 3.1.6 has no getrandom; its /dev/urandom gives the
  # browser's random numbers.
  string(APPEND sheet_expat_config "#define XML_DEV_URANDOM 1\n")
elseif(NOT WIN32)
  string(APPEND sheet_expat_config "#define HAVE_GETRANDOM 1\n#define XML_DEV_URANDOM 1\n")
endif()
file(WRITE ${CMAKE_BINARY_DIR}/third_party/expat/expat_config.h "${sheet_expat_config}")
