// The shape of tabmeet's table, shared by the program that makes it when
// tabmeet is built (table_fill.cpp), the object that embeds it in tabmeet
// (table.S) and tabmeet itself. Plain macros: the assembler reads them too.
//
// Entry n is the remaining distance of n (its number of steps to 1) for
// every value n up to TABLE_BOUND on the trajectories of the starts 1 to
// TABLE_STARTS, and -1 for every other n below TABLE_ENTRIES. The ten spare
// entries past the bound are never written. The table is stored as
// little-endian 32-bit words.
#ifndef TABLE_H
#define TABLE_H

#define TABLE_STARTS 1000000
#define TABLE_BOUND 1001000
#define TABLE_ENTRIES (TABLE_BOUND + 11)

#endif
