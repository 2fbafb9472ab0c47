// Reading and writing the generation settings in the "Prob" section of the settings store.
#pragma once

#include "catalogue.h"
#include "settingsstore.h"

// Reads the "Prob" section into `settings`: the 33 stored weights (hundredths of a
// percent) as fractions, each group divided by the sum of its fractions in kind order
// unless that sum is exactly 1, then the tree shape values with the current ones as
// defaults. All-zero terminal weights stop the reading at once (the start-up step
// then restores every default); all-zero function weights stop it after the weights.
void LoadGenerationSettings(SettingsStore& store, GenerationSettings& settings);

// Writes every value of the "Prob" section: the 33 weights, the tree shape, then whether dull
// pictures are skipped.
void SaveGenerationSettings(SettingsStore& store, const GenerationSettings& settings);

// Start-up of the catalogue with the stored settings, and "SkipDull" (off when absent). A null store is read as one that
// holds nothing, so it gives exactly what a first start gives: the default weights read
// from their stored form and divided by their sums, which are not exactly 1.
void InitCatalogueFromStore(GenerationSettings& settings, SettingsStore* store);
