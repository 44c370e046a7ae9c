/* tabmeet's table (table.h), made when tabmeet is built by table_fill and
   embedded here as the read-only symbol tabmeet_table: nothing is filled at
   start-up, and its pages come from the binary as they are first touched.
   TABLE_FILE is the path of table_fill's output, as a quoted string. */
#include "table.h"

        .section .rodata.tabmeet_table, "a", @progbits
        .balign 4096
        .globl  tabmeet_table
        .type   tabmeet_table, @object
tabmeet_table:
        .incbin TABLE_FILE
        .size   tabmeet_table, . - tabmeet_table
        .if . - tabmeet_table != 4 * TABLE_ENTRIES
        .error "the table file does not hold TABLE_ENTRIES words"
        .endif

        /* No executable stack. */
        .section .note.GNU-stack, "", @progbits
