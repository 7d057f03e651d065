# The 7-Zip engine as sfxpack uses it, compiled from the same unpacked 7-Zip 26
# sources as the stub's engine, for the build machine (and for sfxpack.exe):
# the 7z format with its writer, the encoders and decoders of the methods the
# stub decodes and 7z's AES (so that listings name every method the stub
# knows). The list follows the engine's own 7z bundle (Format7zR) plus PPMd and
# AES; sfxpack drives the format handler directly, so no UI layer is needed.
function(sfx_add_sevenzip_packer)
    set(_sz "${SFX_7ZIP_ROOT}")
    set(_c_sources
        C/7zCrc.c C/7zCrcOpt.c C/CpuArch.c C/Alloc.c C/7zStream.c C/Threads.c
        C/LzFind.c C/LzFindMt.c C/LzFindOpt.c C/MtCoder.c C/MtDec.c
        C/LzmaDec.c C/LzmaEnc.c C/Lzma2Dec.c C/Lzma2DecMt.c C/Lzma2Enc.c
        C/Ppmd7.c C/Ppmd7Dec.c C/Ppmd7Enc.c
        C/Bcj2.c C/Bcj2Enc.c C/Bra.c C/Bra86.c C/BraIA64.c C/Delta.c C/SwapBytes.c
        C/Aes.c C/AesOpt.c C/Sha256.c C/Sha256Opt.c)
    set(_cpp_sources
        CPP/Common/CRC.cpp CPP/Common/Sha256Prepare.cpp CPP/Common/LzFindPrepare.cpp
        CPP/Common/IntToString.cpp CPP/Common/MyString.cpp CPP/Common/MyVector.cpp
        CPP/Common/NewHandler.cpp CPP/Common/StringConvert.cpp CPP/Common/StringToInt.cpp
        CPP/Common/UTFConvert.cpp CPP/Common/Wildcard.cpp
        CPP/Windows/FileDir.cpp CPP/Windows/FileFind.cpp CPP/Windows/FileIO.cpp CPP/Windows/FileName.cpp
        CPP/Windows/PropVariant.cpp CPP/Windows/Synchronization.cpp CPP/Windows/System.cpp
        CPP/Windows/TimeUtils.cpp
        CPP/7zip/Common/CreateCoder.cpp CPP/7zip/Common/CWrappers.cpp CPP/7zip/Common/InBuffer.cpp
        CPP/7zip/Common/InOutTempBuffer.cpp CPP/7zip/Common/FilterCoder.cpp
        CPP/7zip/Common/LimitedStreams.cpp CPP/7zip/Common/MethodId.cpp CPP/7zip/Common/MethodProps.cpp
        CPP/7zip/Common/OutBuffer.cpp CPP/7zip/Common/ProgressUtils.cpp CPP/7zip/Common/PropId.cpp
        CPP/7zip/Common/StreamBinder.cpp CPP/7zip/Common/StreamObjects.cpp CPP/7zip/Common/StreamUtils.cpp
        CPP/7zip/Common/UniqBlocks.cpp CPP/7zip/Common/VirtThread.cpp
        CPP/7zip/Archive/Common/CoderMixer2.cpp CPP/7zip/Archive/Common/HandlerOut.cpp
        CPP/7zip/Archive/Common/InStreamWithCRC.cpp CPP/7zip/Archive/Common/ItemNameUtils.cpp
        CPP/7zip/Archive/Common/OutStreamWithCRC.cpp CPP/7zip/Archive/Common/ParseProperties.cpp
        CPP/7zip/Archive/7z/7zCompressionMode.cpp CPP/7zip/Archive/7z/7zDecode.cpp
        CPP/7zip/Archive/7z/7zEncode.cpp CPP/7zip/Archive/7z/7zExtract.cpp
        CPP/7zip/Archive/7z/7zFolderInStream.cpp CPP/7zip/Archive/7z/7zHandler.cpp
        CPP/7zip/Archive/7z/7zHandlerOut.cpp CPP/7zip/Archive/7z/7zHeader.cpp CPP/7zip/Archive/7z/7zIn.cpp
        CPP/7zip/Archive/7z/7zOut.cpp CPP/7zip/Archive/7z/7zProperties.cpp
        CPP/7zip/Archive/7z/7zSpecStream.cpp CPP/7zip/Archive/7z/7zUpdate.cpp
        CPP/7zip/Archive/7z/7zRegister.cpp
        CPP/7zip/Compress/Bcj2Coder.cpp CPP/7zip/Compress/Bcj2Register.cpp
        CPP/7zip/Compress/BcjCoder.cpp CPP/7zip/Compress/BcjRegister.cpp
        CPP/7zip/Compress/BranchMisc.cpp CPP/7zip/Compress/BranchRegister.cpp
        CPP/7zip/Compress/ByteSwap.cpp CPP/7zip/Compress/CopyCoder.cpp CPP/7zip/Compress/CopyRegister.cpp
        CPP/7zip/Compress/DeltaFilter.cpp
        CPP/7zip/Compress/Lzma2Decoder.cpp CPP/7zip/Compress/Lzma2Encoder.cpp
        CPP/7zip/Compress/Lzma2Register.cpp
        CPP/7zip/Compress/LzmaDecoder.cpp CPP/7zip/Compress/LzmaEncoder.cpp CPP/7zip/Compress/LzmaRegister.cpp
        CPP/7zip/Compress/PpmdDecoder.cpp CPP/7zip/Compress/PpmdEncoder.cpp CPP/7zip/Compress/PpmdRegister.cpp
        CPP/7zip/Crypto/7zAes.cpp CPP/7zip/Crypto/7zAesRegister.cpp CPP/7zip/Crypto/MyAes.cpp
        CPP/7zip/Crypto/MyAesReg.cpp CPP/7zip/Crypto/RandGen.cpp)
    if(NOT WIN32)
        # BSTR and PROPVARIANT helpers that Windows has in oleaut32
        list(APPEND _cpp_sources CPP/Common/MyWindows.cpp)
    endif()
    list(TRANSFORM _c_sources PREPEND "${_sz}/")
    list(TRANSFORM _cpp_sources PREPEND "${_sz}/")

    # The interface ids, which 7-Zip's programs define in their main file, and
    # the formats' registration hook: sfxpack makes the 7z handler itself, so
    # no registry keeps the formats.
    set(_guids "${CMAKE_CURRENT_BINARY_DIR}/sevenzip_pack/PackerGlue.cpp")
    file(CONFIGURE OUTPUT "${_guids}" CONTENT [[
#include "Common/Common.h"
#include "Common/MyInitGuid.h"

#include "7zip/ICoder.h"
#include "7zip/IPassword.h"
#include "7zip/IProgress.h"
#include "7zip/IStream.h"
#include "7zip/Archive/IArchive.h"
#include "7zip/Common/RegisterArc.h"

void RegisterArc(const CArcInfo *) throw() {}
]])

    add_library(sevenzip_pack STATIC ${_c_sources} ${_cpp_sources} "${_guids}")
    set_target_properties(sevenzip_pack PROPERTIES ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/lib")
    target_include_directories(sevenzip_pack SYSTEM PUBLIC "${_sz}/CPP" "${_sz}/C")
    # The engine's own makefiles: -O2, 64-bit file offsets, reentrant C library.
    target_compile_definitions(sevenzip_pack PRIVATE NDEBUG)
    target_compile_definitions(sevenzip_pack PUBLIC _REENTRANT _FILE_OFFSET_BITS=64 _LARGEFILE_SOURCE)
    if(WIN32)
        target_compile_definitions(sevenzip_pack PUBLIC UNICODE _UNICODE)
        target_compile_definitions(sevenzip_pack PRIVATE Z7_WIN32_WINNT_MIN=0x0601)
        target_link_libraries(sevenzip_pack PUBLIC oleaut32 ole32 uuid advapi32)
    else()
        find_package(Threads REQUIRED)
        target_link_libraries(sevenzip_pack PUBLIC Threads::Threads ${CMAKE_DL_LIBS})
    endif()
    # Packing speed is the engine's own: full optimisation, and no sanitizer
    # or fuzzer instrumentation in its (well-tested) code.
    target_compile_options(sevenzip_pack PRIVATE -O2 -w)
    if(NOT WIN32)
        target_compile_options(sevenzip_pack PRIVATE -fno-sanitize=all)
    endif()
endfunction()

sfx_add_sevenzip_packer()
