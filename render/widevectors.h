// Whether the fast engine works on 256-bit vectors (AVX2, with FMA) or on the 128-bit ones
// that every x86-64 processor has. Both give the same bits; the wide ones are used where the
// processor has them unless they are turned off (tests of the narrow loops, benchmarks of
// both).
#pragma once

bool ProcessorHasWideVectors();
bool WideVectorsInUse();
void AllowWideVectors(bool allowed);
