# Cross build for the MSVC ABI on this machine: clang-cl and lld-link for
# 32-bit x86 Windows, from Debian's LLVM. There is no Windows SDK or C runtime
# here, so the compiler check (which links a program) is skipped.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR X86)
set(CMAKE_C_COMPILER ${MSVC_HOST_CLANG_CL})
set(CMAKE_CXX_COMPILER ${MSVC_HOST_CLANG_CL})
set(CMAKE_C_COMPILER_TARGET i686-pc-windows-msvc)
set(CMAKE_CXX_COMPILER_TARGET i686-pc-windows-msvc)
set(CMAKE_LINKER ${MSVC_HOST_LLD_LINK})
find_program(CMAKE_MT NAMES llvm-mt llvm-mt-14)
find_program(CMAKE_RC_COMPILER NAMES llvm-rc llvm-rc-14)
set(CMAKE_C_COMPILER_WORKS TRUE)
set(CMAKE_CXX_COMPILER_WORKS TRUE)
