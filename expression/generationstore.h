// Reading and writing the generation settings in the "Prob" section of the settings store.
#pragma once

#include "catalogue.h"
#include "settingsstore.h"

// Reads the "Prob" section into `settings`: the 33 stored weights (hundredths of a
// percent), normalised per group, then the tree shape values with the current ones
// as defaults. All-zero terminal weights stop the reading at once (the start-up step
// then restores every default); all-zero function weights stop it after the weights.
void LoadGenerationSettings(SettingsStore& store, GenerationSettings& settings);

// Writes every value of the "Prob" section: the 33 weights, then the tree shape.
void SaveGenerationSettings(SettingsStore& store, const GenerationSettings& settings);

// Start-up of the catalogue with the stored settings; a null store gives the defaults.
void InitCatalogueFromStore(GenerationSettings& settings, SettingsStore* store);
