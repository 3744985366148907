#pragma once

// The file names, JSON keys, tokens and wake words that several components share.

namespace DodazOreduz::Speech::Asr {

// Folders and files of a resource directory. They carry their own slashes and are joined as they are.
namespace ResName {
inline constexpr char kSceneConfig[] = "/config.json";
inline constexpr char kSceneConfigExt[] = "config_ext.json";
inline constexpr char kGrammar[] = "config.bnf";
inline constexpr char kDictDir[] = "/condict/";
inline constexpr char kNnet2Model[] = "/mdl/nnet2/acoustic.mdl";
inline constexpr char kBoundaryModel[] = "/kws2_acousticsModel3.pb";  // Beside the acoustic model.
inline constexpr char kFstDir[] = "/fst/";
inline constexpr char kDecryptDir[] = "/decryptfile/";
inline constexpr char kModelDir[] = "/mdl";
inline constexpr char kPhones[] = "/phones.txt";
inline constexpr char kWakeupConfig[] = "/wakeup_config.json";
inline constexpr char kWakeupConfigUser[] = "/wakeup_config_user.json";
inline constexpr char kWakeupConfig2[] = "/wakeup_config2.json";
inline constexpr char kWakeupWord[] = "wakeup_word.txt";
inline constexpr char kNbestWav[] = "nbest.wav";

// A graph set.
inline constexpr char kGraph[] = "/HCLG.fst";
inline constexpr char kWords[] = "/words.txt";
inline constexpr char kWordsConfig[] = "/words.cfg";
inline constexpr char kWordToPhone[] = "/w2p.idx";
inline constexpr char kAddrMap[] = "/addr_map.txt";

// The command features.
inline constexpr char kHanziTable[] = "/hanzi_en_5856.txt";
inline constexpr char kVocab[] = "/vocab.txt";
inline constexpr char kEnglishCommands[] = "/semantic_english_command.txt";
inline constexpr char kChineseCommands[] = "/semantic_chinese_command.txt";
inline constexpr char kCommandConfig[] = "/semantic_command_config.json";

// The large-vocabulary scenes.
inline constexpr char kLvcsrFstDir[] = "/fst/lvcsr";
inline constexpr char kLvcsrModelDir[] = "/mdl/lvcsr";
inline constexpr char kLvcsrModel[] = "/asr_acousticsModel.pb";
inline constexpr char kLvcsrFst[] = "/asr_languageModel_fst.fst";
inline constexpr char kLvcsrFst01[] = "/asr_languageModel_fst_01.fst";
inline constexpr char kLvcsrFst02[] = "/asr_languageModel_fst_02.fst";
inline constexpr char kLvcsrFst03[] = "/asr_languageModel_fst_03.fst";
inline constexpr char kLvcsrFst04[] = "/asr_languageModel_fst_04.fst";
inline constexpr char kLvcsrFst05[] = "/asr_languageModel_fst_05.fst";
inline constexpr char kDomainDict[] = "/asr_languageModel_domainDict.dat";
inline constexpr char kDomainDict01[] = "/asr_languageModel_domainDict_01.dat";
inline constexpr char kDomainDict02[] = "/asr_languageModel_domainDict_02.dat";
inline constexpr char kDomainDict03[] = "/asr_languageModel_domainDict_03.dat";
inline constexpr char kDomainDict04[] = "/asr_languageModel_domainDict_04.dat";
inline constexpr char kDomainDict05[] = "/asr_languageModel_domainDict_05.dat";
inline constexpr char kDomainDict06[] = "/asr_languageModel_domainDict_06.dat";
inline constexpr char kDomainDict07[] = "/asr_languageModel_domainDict_07.dat";
inline constexpr char kDomainDict08[] = "/asr_languageModel_domainDict_08.dat";
inline constexpr char kDomainDict09[] = "/asr_languageModel_domainDict_09.dat";
inline constexpr char kDomainDict10[] = "/asr_languageModel_domainDict_10.dat";
inline constexpr char kDomainDict11[] = "/asr_languageModel_domainDict_11.dat";
inline constexpr char kDomainDict12[] = "/asr_languageModel_domainDict_12.dat";
inline constexpr char kDomainDict13[] = "/asr_languageModel_domainDict_13.dat";
inline constexpr char kDomainDict16[] = "/asr_languageModel_domainDict_16.dat";
inline constexpr char kDomainDict17[] = "/asr_languageModel_domainDict_17.dat";
inline constexpr char kDomainDict18[] = "/asr_languageModel_domainDict_18.dat";
inline constexpr char kDataBuffer[] = "/databufferH.dat";
inline constexpr char kLvcsrGraph[] = "/mHCLGFst0.fst";
inline constexpr char kLvcsrSiteGraph[] = "/mHCLGSiteFst.fst";
inline constexpr char kOldLexicon[] = "/oldLexicon.txt";
inline constexpr char kNewLexicon[] = "/newLexicon.txt";
inline constexpr char kExtraWords[] = "/words_extra.txt";
}  // namespace ResName

// Kinds of network, as folders and results name them.
namespace ModelKind {
inline constexpr char kNnet2[] = "nnet2";
inline constexpr char kNnet3[] = "nnet3";
inline constexpr char kTdnn[] = "tdnn";
inline constexpr char kE2E[] = "e2e";
inline constexpr char kConformer[] = "conformer";
}  // namespace ModelKind

// Keys of the JSON texts that the engine accepts.
namespace ParamKey {
inline constexpr char kResPath[] = "res_path";
inline constexpr char kLexiconPath[] = "lexicon_path";
inline constexpr char kScenarioType[] = "scenario_type";
inline constexpr char kFocusType[] = "focus_type";
inline constexpr char kLexicon[] = "lexicon";
inline constexpr char kLexiconLimit[] = "lexicon_limit";
inline constexpr char kLexiconAttr[] = "lexicon_attr";
inline constexpr char kAudioSourceType[] = "audio_source_type";
inline constexpr char kPcmFilePath[] = "pcm_file_path";
inline constexpr char kEngineType[] = "engine_type";
inline constexpr char kSupportFuzzyMatching[] = "support_fuzzy_matching";
inline constexpr char kVadFrontWaitMs[] = "vad_front_wait_ms";
inline constexpr char kVadEndWaitMs[] = "vad_end_wait_ms";
inline constexpr char kTimeoutThresholdMs[] = "timeout_threshold_ms";
inline constexpr char kPrerecording[] = "prerecording";
inline constexpr char kAutoQuit[] = "auto_quit";
inline constexpr char kAcousticsModel[] = "acousticsModel";
inline constexpr char kFst[] = "fst";
inline constexpr char kDomainDict[] = "domainDict";
inline constexpr char kDataPath[] = "data_path";
inline constexpr char kPackageName[] = "packageName";
inline constexpr char kSupportLongVoice[] = "support_long_voice";
inline constexpr char kHalfModel[] = "half_model";
inline constexpr char kEnableDbnorm[] = "enable_dbnorm";
inline constexpr char kScoreJudgeParams[] = "score_judge_params";
inline constexpr char kUnconfPhoneNum[] = "unconf_phone_num";
inline constexpr char kUnconfPhoneNumRelative[] = "unconf_phone_num_relative";
inline constexpr char kReloadLexicon[] = "reload_lexicon";
inline constexpr char kSkipFrame[] = "skip_frame";
inline constexpr char kChannelCnt[] = "channel_cnt";
inline constexpr char kLanguageType[] = "language_type";
inline constexpr char kUpdateRunParams[] = "update_run_params";
inline constexpr char kDecoderMode[] = "decoder_mode";
inline constexpr char kSupportDecoderComposite[] = "support_decoder_composite";
inline constexpr char kEnableWriteE2E[] = "enable_write_e2e";
inline constexpr char kNativeBind[] = "native_bind";
inline constexpr char kUserDefined[] = "user_defined";
inline constexpr char kLowThresReportEnabled[] = "lowThresReportEnabled";
inline constexpr char kLowThresReportChannel[] = "lowThresReportChannel";
inline constexpr char kKws2SupportE2E[] = "kws2_support_e2e";
inline constexpr char kSetParamsIndex[] = "set_params_index";
inline constexpr char kTdnnReportDelta[] = "TdnnReportDelta";
inline constexpr char kE2EReportDelta[] = "E2EReportDelta";
inline constexpr char kLocation[] = "location";
inline constexpr char kPlatformFeature[] = "paltform_feature";  // Hosts send it misspelt.
inline constexpr char kCloudSwitch[] = "CloudSwitch";
inline constexpr char kDecoderType[] = "DecoderType";
inline constexpr char kWakeupType[] = "WakeupType";
inline constexpr char kUnconfidentWord[] = "UnconfidentWord";
inline constexpr char kShortWordsParams[] = "ShortWordsParams";
}  // namespace ParamKey

// Keys of the result texts.
namespace ResultKey {
inline constexpr char kResultType[] = "result_type";
inline constexpr char kResult[] = "result";
inline constexpr char kConfidence[] = "confidence";
inline constexpr char kWord[] = "word";
inline constexpr char kScenarioType[] = "scenario_type";
inline constexpr char kWordId[] = "word_id";
inline constexpr char kPinyin[] = "pinyin";
inline constexpr char kOriWord[] = "ori_word";
inline constexpr char kWordExtraInfo[] = "word_extra_info";
inline constexpr char kWordStartFrame[] = "word_start_frame";
inline constexpr char kWordEndFrame[] = "word_end_frame";
inline constexpr char kWordEndToEndFrame[] = "word_end_to_end_frame";
inline constexpr char kTimeInterval[] = "time_interval";
inline constexpr char kTriggerType[] = "trigger_type";
inline constexpr char kWordPhoneList[] = "word_phone_list";
inline constexpr char kWordScoreList[] = "word_score_list";
inline constexpr char kScore[] = "score";
inline constexpr char kEnergy[] = "energy";
inline constexpr char kChannel[] = "channel";
inline constexpr char kTrunkCntDecoded[] = "trunk_cnt_decoded";
inline constexpr char kPreWakeup[] = "pre_wakeup";
inline constexpr char kReportResult[] = "ReportResult";
inline constexpr char kReportWord[] = "ReportWord";
inline constexpr char kReportWithWakeup[] = "report_with_wakeup";
inline constexpr char kReportType[] = "report_type";

// The list of member results in a merged result, and the keys of its entries.
inline constexpr char kResultInfo[] = "ResultInfo";
inline constexpr char kInfoChannelNum[] = "ChannelNum";
inline constexpr char kInfoWord[] = "Word";
inline constexpr char kInfoScore[] = "Score";
inline constexpr char kInfoEnergy[] = "Energy";

// Composite and end-to-end results.
inline constexpr char kE2EScore[] = "E2EScore";
inline constexpr char kE2EInfo[] = "E2EInfo";
inline constexpr char kBatchNum[] = "BatchNum";
inline constexpr char kStreamConformerInfo[] = "StreamConformerInfo";
inline constexpr char kDecoderId[] = "DecoderId";
inline constexpr char kBatchResultInfo[] = "BatchResultInfo";
inline constexpr char kDecoderTrunkCntDecoded[] = "decoder_trunk_cnt_decoded";
inline constexpr char kDecoderTrunkCntDropped[] = "decoder_trunk_cnt_droped";  // Hosts expect it misspelt.
inline constexpr char kDecoderTypeId[] = "decoder_type_id";
inline constexpr char kMultiChannelReport[] = "multi_channel_report";
}  // namespace ResultKey

// Values of "result_type".
namespace ResultType {
inline constexpr char kLvcsr[] = "lvcsr";
inline constexpr char kRaw[] = "raw";
inline constexpr char kUnconfident[] = "unconfident";
inline constexpr char kFailure[] = "failure";
inline constexpr char kNoSpeech[] = "no_speech";
inline constexpr char kWakeup[] = "wakeup";
inline constexpr char kPreWakeup[] = "pre_wakeup";
inline constexpr char kLowThresReport[] = "low_thres_report";
inline constexpr char kDecodeOneChunk[] = "decode one chunk";
inline constexpr char kReport[] = "report";
inline constexpr char kShortWordsWakeup[] = "short_words_wakeup";
inline constexpr char kInterceptE2EWakeup[] = "intercep_e2e_wakeup";  // Hosts expect it misspelt.
}  // namespace ResultType

// Built-in phrases.
namespace WakeWord {
inline constexpr char kDefault[] = "小棠小棠";
inline constexpr char kDefaultPinyin[] = "(xiao3)^(tang2)^(xiao3)^(tang2)";
inline constexpr char kEnglish[] = "heytamsa";
inline constexpr char kMistakenCommand[] = "声音小一点";  // Often heard as the default wake word.
}  // namespace WakeWord

// Symbols, slot names and tags of graph building.
namespace GraphToken {
inline constexpr char kNoSlot[] = "NONE";
inline constexpr char kSpokenNoise[] = "SPN";
inline constexpr char kEpsilon[] = "<eps>";
inline constexpr char kSpacedSilence[] = " SIL";
inline constexpr char kUnknownWord[] = "<UNK>";
inline constexpr char kBackoff[] = "#0";
inline constexpr char kSentenceStart[] = "<s>";
inline constexpr char kSentenceEnd[] = "</s>";
inline constexpr char kPrefix[] = "PRE";
inline constexpr char kSuffix[] = "SFX";
inline constexpr char kCommand[] = "CMD";
inline constexpr char kTargetCommand[] = "CMD.TGT";
inline constexpr char kGrammarEncoding[] = "UTF-8";
}  // namespace GraphToken

}  // namespace DodazOreduz::Speech::Asr
