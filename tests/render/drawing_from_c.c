/* A module written in C drawing through the context's table, as the C
   header declares it (mp_drawing_context_table, in the documented order). */

#include <math.h>
#include <stdint.h>

#include <mpsdk/interfaces/CInterfaces.h>

typedef mp_drawing_context DrawingContext;
typedef mp_drawing_context_table DrawingContextTable;
typedef mp_size_f SizeF;

/* Draws one of everything and one refused call; answers 0 when every
   operation answered as expected, else the number of the first that did not. */
int drawFromC(void* lent)
{
    /* Borrowed for this call only: no addRef or release is made, so the caller keeps the context
       alive. */
    DrawingContext* c = (DrawingContext*)lent;
    const DrawingContextTable* t = c->table;
    SizeF size = {0, 0};
    /* The position in this list is the number reported on failure, so inserting a call renumbers
       those after it. */
    const int32_t answers[] = {
        t->setColour(c, 1.0f, 0.0f, 0.0f, 1.0f),
        t->setLineWidth(c, 2.0f),
        t->fillRect(c, 1, 2, 3, 4),
        t->strokeRect(c, 1, 2, 3, 4),
        t->fillRoundedRect(c, 0, 0, 8, 8, 2),
        t->strokeRoundedRect(c, 0, 0, 8, 8, 2),
        t->fillEllipse(c, 0, 0, 4, 2),
        t->strokeEllipse(c, 0, 0, 4, 2),
        t->beginPath(c),
        t->moveTo(c, 0, 0),
        t->lineTo(c, 4, 0),
        t->cubicTo(c, 5, 1, 5, 3, 4, 4),
        t->closePath(c),
        t->fillPath(c),
        t->moveTo(c, 0, 0),
        t->lineTo(c, 1, 1),
        t->strokePath(c),
        t->pushClip(c, 0, 0, 9, 9),
        t->pushTranslation(c, 1, 1),
        t->drawText(c, "C", 1, 10, 0, 0, 20, 12, 0),
        t->measureText(c, "CC", 2, 10, &size),
        t->popTranslation(c),
        t->popClip(c),
    };
    int i;
    /* The 23 answers map to 1 to 23, keeping 0 for success: a failing fillRect at index 2 returns
       3. */
    for (i = 0; i < (int)(sizeof answers / sizeof answers[0]); ++i)
        if (answers[i] != 0)
            return i + 1;
    /* The size starts at zero, so a measureText that answers 0 without writing it still fails
       here. */
    if (size.width != 12.0f || size.height != 12.0f)
        return 100;
    /* A coordinate that is not a number must be refused with exactly -1; another error code also
       gives 101. */
    if (t->fillRect(c, NAN, 0, 1, 1) != -1)
        return 101;
    return 0;
}
