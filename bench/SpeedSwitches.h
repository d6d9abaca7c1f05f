// Every switch that exists only to turn a speed or memory mechanism off, with the benchmark row
// that runs the same work with it on and off in one run. A mechanism stays while its row shows it
// gaining at least 10 %; a new switch is added here with its row, and one that goes leaves here.
// Nothing includes this file: it is the list to read before measuring or removing a mechanism.
//
// Switch (on by default)                               Program: with row / without row
// ---------------------------------------------------  ---------------------------------------------------------------
// PONDLARK_COMPACT_ITEM_FIELDS (CMake option)          LargeCatalogWindow_bench: BM_LargeCatalogWindow/100000/1/1/1/1,
//   compact containers for item fields                 built with the option ON and again OFF (a definition every
//                                                      file sees, so it cannot change within one run)
// OptionalText::storesLatin1Texts()                    LargeCatalogWindow_bench: BM_LargeCatalogWindow/100000/1/1/1/1
//                                                      and /100000/1/1/1/0
// setSharesItemsCopies (items/SharedItemsCopy.h)       LargeCatalogWindow_bench: BM_LargeCatalogWindow/100000/1/1/1/1
//                                                      and /100000/0/1/1/1
// setSpreadsItemWorkOverCores (items/ItemSlices.h)     CatalogSets_bench: BM_RenameSet and BM_RenameSetOneCore,
//                                                      BM_DeleteSet and BM_DeleteSetOneCore, BM_SaveResults and
//                                                      BM_SaveResultsOneCore
//                                                      FolderSyncReview_bench: revalidateUnchanged and
//                                                      revalidateUnchangedOneCore
// FolderSyncReconciler::setFindsSavedFingerprintsBySpelling
//   (originals/FolderSyncReconciler.h)                 FolderSync_bench: rescan and rescanByURL
// setKeepsItemIDPositionsFlat (records/ItemIDPositions.h)
//                                                      CatalogSets_bench: BM_SaveResults and BM_SaveResultsNodes
//                                                      ImageFamilyReviewView_bench: BM_RecordDecision
//                                                      /rememberedSizes:1/flatIDs:1 and /rememberedSizes:1/flatIDs:0
// BrowserSessionItems::setRebuildsCatalogSetListAlone  CatalogSets_bench: BM_RenameSet and BM_RenameSetAllLists
// setKeepsOriginalObservationsOverEdits                ProvenanceCommands_bench: BM_ImportProvenance, the row with every
//   (browser/CatalogBrowserModel.h)                    argument 1 and the one with keepOriginals:0
// setFoldsSearchTextsDirectly (search/BrowserSearchPlan.h)
//                                                      ProvenanceCommands_bench: BM_ImportProvenance, every argument 1
//                                                      and foldDirect:0
// setTriesPositionHints (editing/ProvenanceEdits.h)    ProvenanceCommands_bench: BM_ImportProvenance, every argument 1
//                                                      and hints:0
// setFiltersItemLookups (editing/ProvenanceEdits.h)    ProvenanceCommands_bench: BM_ImportProvenance, hints:0 with
//                                                      filter:1 and with filter:0
// text::setFoldsASCIIDirectly (records/UnicodeText.h)  FolderFiles_bench: BM_RenameFolder/asciiFolding:1 and
//                                                      /asciiFolding:0; ProvenanceCommands_bench: BM_ImportProvenance,
//                                                      every argument 1 and ascii:0
// CatalogBulkWriter::WriteOptions::                   CatalogBulkWriter_bench: BM_SaveInPlaceUpdatingChangedItems
//   updatesChangedItemsInPlace                         /100000/1000/1 and /100000/1000/0
// PondlarkCatalogStore::setPreparesBesideReferences    CatalogPackageSave_bench: BM_OnePercentEditedSaveBesideReferences
//                                                      /100000/1 and /100000/0
// XMPSidecarManager::setSyncsBatchesTogether           XMPSidecars_bench: BM_WriteSidecarsNew/together:1 and
//                                                      /together:0, BM_WriteSidecarsMerge/together:1 and /together:0
// Trash::setMovesIntoHomeTrashDirectly                 OriginalsTrash_bench: BM_ServiceTrash and
//                                                      BM_ServiceTrashThroughQt
// TransformerEncoder::setClaimsWork                    SemanticEncoders_bench: BM_TextQueryAgainstProducts/workers:0,
//                                                      counters query_ms and fixed_shares_times_bound
// SemanticSearchEmbeddingCache::setMapsBlockInHugePages
//                                                      SemanticSearch_bench: BM_CacheLoadAgainstSQLite/rows:100000,
//                                                      counters load_ms and load_small_pages_ms
// SemanticSearchEmbeddingCache::setDecodesBesideTheRead
//                                                      SemanticSearch_bench: BM_CacheLoadAgainstSQLite/rows:100000,
//                                                      counters load_ms and load_decoded_between_ms
// CollectionArchiveWriter::setStartsWritebackEarly     CollectionExport_bench: BM_Export/1 and BM_Export/3
// CollectionArchiveWriter::setWritesOnOwnThread        CollectionExport_bench: BM_Export/1 and BM_Export/4
// CollectionArchiveWriter::setWritesStoredDataItself   CollectionExport_bench: BM_Export/1 and BM_Export/5
// PowerPointExportService::setReusesDecodeBuffers      DeckRendering_bench: BM_DeckOf500Slides/1 and /0
// MetadataFieldRow::setClampsShownPartOnly             MetadataPanel_bench: BM_ManyLineValueIntoFieldRow/1 and /0,
//                                                      BM_ProvenanceRichUpdateAgainstLabelTexts/0 and /2
// MetadataFieldRow::setDrawsValueItself                MetadataPanel_bench: BM_PanelUpdateForAnotherItem/256/1 and
//                                                      /256/0, BM_ProvenanceRichUpdateAgainstLabelTexts/0 and /3
// MetadataValueText::setSharesLayoutAcrossWidths       MetadataPanel_bench: BM_PanelDraggedWider/1 and /0,
//                                                      BM_ProvenanceRichUpdateAgainstLabelTexts/0 and /5
// MetadataValueText::setReusesUnchangedLines           MetadataPanel_bench: BM_ProvenanceRichUpdateAgainstLabelTexts/0
//                                                      and /6
// MetadataRatingAndLabels::setHoldsSymbolWidths        MetadataPanel_bench: BM_ProvenanceRichUpdateAgainstLabelTexts/0
//                                                      and /7
// setSplitsASCIIPromptsDirectly                        ImageFamilyRanking_bench: BM_IndexBuild/images:N/asciiDirect:1
//   (families/ImageFamilySignals.h)                    and /asciiDirect:0
// ImageFamilyReviewModel::setRanksInParallel           ImageFamilyReview_bench: BM_RankReview/parallel:1 and
//                                                      /parallel:0
// FamilyReviewRowDelegate::setRemembersRowSizes        ImageFamilyReviewView_bench: BM_RecordDecision
//   (comparison/views/FamilyReviewRowDelegate.h)       /rememberedSizes:1/flatIDs:1 and /rememberedSizes:0/flatIDs:1,
//                                                      BM_UndoDecision/rememberedSizes:1 and /rememberedSizes:0,
//                                                      BM_ClearFilter/rememberedSizes:1 and /rememberedSizes:0
// WriteRotationService::setReencodesOnlyChangedEntries
//                                                      WriteRotation_bench: BM_WriteRotationRun/workers:1/onlyChanged:1
//                                                      and /workers:1/onlyChanged:0
// WriteRotationService::setMakesThumbnailsFromTheCheck
//                                                      WriteRotation_bench: BM_HEICRunAgainstBareWork/workers:2/
//                                                      thumbnailFromCheck:1 and /thumbnailFromCheck:0
// VisualSimilarityScanner::setTrustsInstalledThumbnailNames
//                                                      FeaturePrints_bench: BM_ScanWithEveryPrintCached/
//                                                      trustsInstalledNames:1 and /trustsInstalledNames:0
// VisualSimilarityScanner::setRemembersCheckedThumbnailNames
//                                                      FeaturePrints_bench: BM_ScanWithEveryPrintCached/
//                                                      trustsInstalledNames:1 and
//                                                      BM_ScanCheckingEveryInstalledName/trustsInstalledNames:1;
//                                                      BM_FirstScanOfCachedPrints, the scan that
//                                                      remembers, beside the same without row
// OperationJournalJSON::setSpellsPlainPathsDirectly    BatchOriginalRename_bench: executePlan and
//   (maintenance/OperationJournalJSON.h)               executePlanURLsThroughQUrl, encodingTheJournal/1 and /0
// BatchOriginalRenameService::setTrustsUnchangedSources
//   (maintenance/BatchOriginalRenameService.h)         BatchOriginalRename_bench: executePlan and
//                                                      executePlanReadingEverySource
// RelinkPlan::setMatchesOnAllCores                     Relink_bench: BM_MatchEntries/200000/4 and
//   (originals/RelinkRecords.h)                        BM_MatchEntriesOneCore/200000/4
// SidebarRowDelegate::setMeasuresEachNameOnce          SidebarView_bench: BM_ApplySections/rows:20000/measuredOnce:1
//   (sidebar/SidebarRowDelegate.h)                     and /rows:20000/measuredOnce:0
#pragma once
