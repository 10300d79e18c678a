#pragma once
// The names of the files a save reads, keeps, writes or renames, each within
// its directory (the RA home, the message base): one list for the checks
// that look at them first and the steps that then write them. A temporary
// name is where a file is written whole before it is renamed into place; a
// file of that name left by a save that stopped is emptied and written
// again.

namespace quorvel {

// In the RA home.
inline constexpr char FilesRaName[] = "FILES.RA";
inline constexpr char FilesBakName[] = "FILES.BAK";
inline constexpr char FilesRdxName[] = "FILES.RDX";
inline constexpr char FilesRdxTempName[] = "FILESRDX.$$$";
// The old FILES.RDX as a save keeps it, beside FILES.BAK.
inline constexpr char FilesRdxBackupName[] = "FILESRDX.BAK";
inline constexpr char ConfigRaName[] = "CONFIG.RA";
inline constexpr char ConfigBakName[] = "CONFIG.BAK";
inline constexpr char ConfigRaTempName[] = "CONFIGRA.$$$";
inline constexpr char AreaMapName[] = "QUORVEL.MAP";
inline constexpr char AreaMapTempName[] = "QUORVMAP.$$$";

// In the message base.
inline constexpr char UsersBbsName[] = "USERS.BBS";
inline constexpr char UsersBakName[] = "USERS.BAK";
inline constexpr char UsersBbsTempName[] = "USERSBBS.$$$";

}  // namespace quorvel
