/* The resources of the Win32 programs, numbered for the resource script
 * (saver/resources/tezsaver.rc.in) and the code alike: plain defines. */
#pragma once

/* The first icon is the one Explorer shows for the file. */
#define TEZ_ICON_PROGRAM 1
/* String 1 of a screen saver is the name the display settings list it by. */
#define TEZ_STRING_DESCRIPTION 1

#define TEZ_BITMAP_MARQUEE1 101
#define TEZ_BITMAP_MARQUEE2 102
#define TEZ_BITMAP_SEAL 103
/* RCDATA: the puzzle picture as an enhanced metafile. */
#define TEZ_DATA_PUZZLE 110
