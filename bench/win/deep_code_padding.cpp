// 32 MiB of code for the deep copy of the fixture game. Linked ahead of the game's functions, it
// puts them 32 MiB above the start of the image's code, as in a large game; the signature scan
// at attach walks all of it first. Never executed: int3 filler, as compilers pad functions.
__asm__(
    ".text\n"
    ".fill 0x2000000, 1, 0xCC\n");
