/* A module written in C drawing through the context's table: the table
   declared as a plain struct of function pointers, in the documented order,
   with nothing from the C++ headers but MP_STDCALL. */

#include <math.h>
#include <stdint.h>

#include <mpsdk/interfaces/CallConvention.h>

/* Declares the context and its function table by hand in C, then calls through them, so a host
   table laid out differently would show up as a wrong answer. The entry point takes a borrowed
   context, reads the table from its first field and makes every drawing call through that table
   with the context as first argument. Drawing state is kept behind the context pointer, so the
   pushes here are matched by pops. The answers, one measured size and one refused call are then
   folded into a single number for the caller. */
typedef struct DrawingContext DrawingContext;
typedef struct
{
    float width;
    float height;
} SizeF;

typedef struct
{
    /* A slot is found by its position, not its name: adding, removing or swapping an entry makes
       every later call land on another function. */
    int32_t(MP_STDCALL* queryInterface)(DrawingContext*, const void* iid, void** returnInterface);
    int32_t(MP_STDCALL* addRef)(DrawingContext*);
    int32_t(MP_STDCALL* release)(DrawingContext*);
    int32_t(MP_STDCALL* setColour)(DrawingContext*, float red, float green, float blue, float alpha);
    int32_t(MP_STDCALL* setLineWidth)(DrawingContext*, float width);
    int32_t(MP_STDCALL* fillRect)(DrawingContext*, float x, float y, float width, float height);
    int32_t(MP_STDCALL* strokeRect)(DrawingContext*, float x, float y, float width, float height);
    int32_t(MP_STDCALL* fillRoundedRect)(DrawingContext*, float x, float y, float width, float height, float radius);
    int32_t(MP_STDCALL* strokeRoundedRect)(DrawingContext*, float x, float y, float width, float height, float radius);
    int32_t(MP_STDCALL* fillEllipse)(DrawingContext*, float x, float y, float width, float height);
    int32_t(MP_STDCALL* strokeEllipse)(DrawingContext*, float x, float y, float width, float height);
    int32_t(MP_STDCALL* beginPath)(DrawingContext*);
    int32_t(MP_STDCALL* moveTo)(DrawingContext*, float x, float y);
    int32_t(MP_STDCALL* lineTo)(DrawingContext*, float x, float y);
    int32_t(MP_STDCALL* cubicTo)(DrawingContext*, float x1, float y1, float x2, float y2, float x, float y);
    int32_t(MP_STDCALL* closePath)(DrawingContext*);
    int32_t(MP_STDCALL* fillPath)(DrawingContext*);
    int32_t(MP_STDCALL* strokePath)(DrawingContext*);
    int32_t(MP_STDCALL* drawText)(DrawingContext*, const char* utf8, int32_t byteCount, float size, float x, float y,
                                  float width, float height, int32_t alignment);
    int32_t(MP_STDCALL* measureText)(DrawingContext*, const char* utf8, int32_t byteCount, float size,
                                     SizeF* returnSize);
    int32_t(MP_STDCALL* pushClip)(DrawingContext*, float x, float y, float width, float height);
    int32_t(MP_STDCALL* popClip)(DrawingContext*);
    int32_t(MP_STDCALL* pushTranslation)(DrawingContext*, float dx, float dy);
    int32_t(MP_STDCALL* popTranslation)(DrawingContext*);
} DrawingContextTable;

struct DrawingContext
{
    /* Must stay the first field, since the table pointer is read from the very start of the
       object. */
    const DrawingContextTable* table;
};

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
