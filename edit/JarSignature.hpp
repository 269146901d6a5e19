// The signature of a signed jar, as the JDK's jar reader finds it: in
// META-INF/ itself (any case), a signature file NAME.SF and its block
// NAME.RSA, NAME.DSA or NAME.EC, with the digest of each signed entry in a
// section of the manifest ("Name: p/A.class" then "SHA-256-Digest: ...").
// A class changed in a signed jar no longer matches its digest, and the JVM
// refuses it (SecurityException); a jar without the signature files and
// those digests loads as an unsigned jar.
#ifndef QUILLON_EDIT_JARSIGNATURE_HPP
#define QUILLON_EDIT_JARSIGNATURE_HPP

#include <string>
#include <vector>

// Whether the entry `name` is a signature file or a signature block.
bool isSignatureEntry(const std::string& name);

// Whether the entry `name` is the manifest, META-INF/MANIFEST.MF in any case.
bool isManifestEntry(const std::string& name);

// The signature entries of the archive `archivePath` (a file, or a nested
// archive opened before), in central-directory order; empty for an archive
// that is not signed or cannot be read.
std::vector<std::string> signatureEntriesOf(const std::string& archivePath);

// Why a changed class is not saved into a signed archive, naming its
// signature entries.
std::string signedArchiveRefusal(const std::string& archiveName, const std::vector<std::string>& signatureEntries);

// The manifest `manifest` without the digests of its entry sections
// (attributes named ...-Digest, in any case); a section left with its
// name alone goes whole. The main section, every other attribute, the
// order, the line ends and the continuation lines stay as they are.
std::string manifestWithoutEntryDigests(const std::string& manifest);

#endif
