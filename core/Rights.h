#pragma once
// The permission codes, by what each one allows. An employee's permission
// text holds these codes joined by "$"; the rights tree (Access.list) names
// and groups them for the administrator. The values are stored data: never
// renumber one.

namespace Right {

// System administration
inline constexpr char OpenStaff[] = "39";
inline constexpr char AddEmployee[] = "40";
inline constexpr char EditEmployee[] = "41";
inline constexpr char SetRights[] = "42";
inline constexpr char SetUpCompanies[] = "43";
inline constexpr char SetUpDepartments[] = "44";
inline constexpr char SetUpFlows[] = "45";
inline constexpr char GrantGoodsCategories[] = "90";
inline constexpr char GrantWarehouses[] = "91";
inline constexpr char ViewSystemLog[] = "96";

// Base data: one right for each kind of the base-data window
inline constexpr char EditStockModes[] = "1";
inline constexpr char EditAssetCategories[] = "2";
inline constexpr char EditAssetSources[] = "3";
inline constexpr char EditUsageStates[] = "5";
inline constexpr char EditWarehouses[] = "6";
inline constexpr char EditUnits[] = "7";
inline constexpr char EditJobTitles[] = "8";
inline constexpr char EditNativePlaces[] = "9";
inline constexpr char EditEducations[] = "10";
inline constexpr char OpenGoods[] = "27";
inline constexpr char EditGoods[] = "28";
inline constexpr char DeleteGoods[] = "92";

// Warehouse
inline constexpr char EnterPurchaseReceipt[] = "52";
inline constexpr char EnterSalesReturn[] = "53";
inline constexpr char EnterProductionReceipt[] = "54";
inline constexpr char EnterOtherReceipt[] = "55";
inline constexpr char EnterSalesIssue[] = "56";
inline constexpr char EnterPurchaseReturn[] = "57";
inline constexpr char EnterMaterialIssue[] = "58";
inline constexpr char EnterOtherIssue[] = "59";
inline constexpr char EnterAssembly[] = "32";
inline constexpr char EnterTransfer[] = "33";
inline constexpr char ViewStock[] = "34";
inline constexpr char PrintStockList[] = "35";
inline constexpr char TakeStock[] = "36";
inline constexpr char EnterGoodsCollection[] = "48";
inline constexpr char EnterLossReport[] = "49";
inline constexpr char QueryDocuments[] = "37";
inline constexpr char ReverseDocument[] = "94";
inline constexpr char DeleteDocument[] = "95";
inline constexpr char SummarizeDocuments[] = "38";

// Fixed assets
inline constexpr char AddAsset[] = "11";
// Clearing an asset, and copying one into a new card.
inline constexpr char ClearAsset[] = "12";
inline constexpr char DeleteAsset[] = "15";
inline constexpr char RepairAsset[] = "18";
inline constexpr char TransferAsset[] = "20";
inline constexpr char LendAsset[] = "22";
inline constexpr char ReturnAsset[] = "23";
inline constexpr char EditAsset[] = "24";
inline constexpr char ViewDepreciation[] = "25";
inline constexpr char ReceiveItems[] = "29";
inline constexpr char IssueItems[] = "30";
inline constexpr char RequisitionItems[] = "31";
// Codes the tree does not offer; without them the asset main window hides
// the tool-bar button of that name.
inline constexpr char ShowClearButton[] = "13";
inline constexpr char ShowModifyButton[] = "14";
inline constexpr char ShowSplitButton[] = "17";
inline constexpr char ShowGoodsGuideButton[] = "46";
inline constexpr char ShowFindButton[] = "47";

// System maintenance
inline constexpr char BackUpData[] = "50";
inline constexpr char RestoreData[] = "51";
inline constexpr char InitializeData[] = "87";
inline constexpr char ShrinkDatabase[] = "88";

}  // namespace Right
