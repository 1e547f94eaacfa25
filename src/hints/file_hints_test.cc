// The hints about the run's files: the exact lines for the run's values.
#include <gtest/gtest.h>

#include <cerrno>

#include "hints/hint_cases.h"

namespace vandrel::hint_cases {
namespace {

// load's file: standard input named "-", a file that is no binary G-code,
// and the name of a stored file that standard output could not take.
TEST(FileHintsTest, TheFileToUploadAndItsName) {
  // The name without ".bgcode": the hints add that ending themselves where they speak of the file
  // on the printer.
  const std::string name = "5d0c2a4e-8f13-4b7a-9c62-0e1f4d7a8b35";
  std::vector<Case> cases;
  // The run is configured by default, so file_failed gets past its configuration branches. ENOENT
  // with the exact path "-" is tested before the plain ENOENT text, which would otherwise send the
  // reader looking for a file called "-".
  cases.push_back(
      {.what = "load -",
       .error = file_error(ENOENT),
       .load = true,
       .upload_path = "-",
       .hints = {"hint: there is no file named - here: load takes a path, and "
                 "standard input is the file /dev/stdin (load /dev/stdin < "
                 "part.bgcode)"}});
  // The upload got 201, so taken holds and not_binary_gcode speaks. It stays silent when
  // upload_holds_key is set, as config_uploaded then covers the same file; here that flag keeps
  // its default of false.
  cases.push_back(
      {.what = "plain G-code",
       .exchanges = {kUploadStored},
       .load = true,
       .upload_path = "part.gcode",
       .upload_name = name,
       .not_binary = true,
       .hints = {"hint: part.gcode is not binary G-code (it does not begin "
                 "with GCDE), and the printer stores it as " +
                 name +
                 ".bgcode all the same: it may not print it; give load the "
                 "binary G-code (.bgcode) that the slicer exports"}});
  // Not stored: nothing is said of what the printer keeps.
  cases.push_back(
      {.what = "plain G-code refused",
       .exchanges = {reply(HttpMethod::kPut, "/u", 409, "Conflict")},
       .load = true,
       .upload_name = name,
       .not_binary = true,
       .hints = {"hint: the printer did not store the file (409 Conflict): "
                 "the name printed above is not on the printer",
                 "hint: each upload goes under a new name, so this 409 is not "
                 "about the name: the printer may still be finishing an "
                 "earlier upload (one cut short, say); try again in a few "
                 "seconds"}});
  // The upload is stored and counts as binary G-code, so the failed output alone gives a hint. It
  // must carry the whole name, since the user has not received it any other way.
  cases.push_back(
      {.what = "standard output full",
       .exchanges = {kUploadStored},
       .load = true,
       .upload_name = name,
       .output_failed = true,
       .hints = {"hint: standard output could not take the name that the file "
                 "is stored under: it is " +
                 name + " (the file " + name + ".bgcode on the printer)"}});
  check(cases);
}

// The ICU module that a host or a reply needed: missing, where it was looked
// for, or there and broken.
TEST(FileHintsTest, TheIcuModuleMissing) {
  // Wraps a module failure in an HTTP error. The stage matters as much as the module:
  // icu_module_missing takes kBuild to mean that the host needed the module, and another stage to
  // mean that the reply did.
  const auto needing = [](HttpFailure::Stage stage, IcuModuleFailure module) {
    HttpFailure failure{stage, "", "the ICU module is missing"};
    failure.icu_module = std::move(module);
    return Error::http_error(std::move(failure));
  };
  // With kMissing the hint lists the paths that were tried, joined by "and"; the empty detail is
  // not used.
  const IcuModuleFailure missing{IcuModuleFailure::Kind::kMissing,
                                 {"/usr/lib/vandrel/m.so", "/x/m.so"},
                                 ""};
  // With kUnusable and at least one path, the hint names the last path and puts the detail in
  // brackets, in place of the list of places searched.
  const IcuModuleFailure broken{
      IcuModuleFailure::Kind::kUnusable, {"/x/m.so"}, "file too short"};
  std::vector<Case> cases;
  // The words about a host that is not ASCII come from the stage kBuild, not from looking at
  // ip_addr, which is plain ASCII in this row.
  cases.push_back(
      {.what = "a host, the module missing",
       .ip_addr = "drucker.example",
       .exchanges = {no_reply(HttpMethod::kGet, "/api/printer")},
       .error = needing(HttpFailure::Stage::kBuild, missing),
       .hints = {"hint: vandrel's ICU module, needed for a host that is not "
                 "ASCII, is missing (looked for at "
                 "/usr/lib/vandrel/m.so and /x/m.so): reinstall vandrel, or "
                 "give the host in its ASCII form (xn--...)"}});
  // A failure at kBody is about the reply's charset, so the advice stops at reinstalling: another
  // spelling of the host would not help.
  cases.push_back(
      {.what = "a reply, the module broken",
       .exchanges = {no_reply(HttpMethod::kGet, "/api/printer")},
       .error = needing(HttpFailure::Stage::kBody, broken),
       .hints = {"hint: vandrel's ICU module at /x/m.so, needed for a reply in "
                 "a legacy charset, could not be loaded (file too short): "
                 "reinstall vandrel"}});
  check(cases);
}

// A file that failed during its upload, and the bounds of what is read into
// memory: which bound, and that a file has none.
TEST(FileHintsTest, AFileThatFailedAsItWasSentOrPastABound) {
  // Sets the three fields that file_error of hint_cases.h leaves alone. file_failed tests
  // stored_as first and the bound after it, so a row about a bound has to pass an empty stored_as.
  const auto failure = [](int os_error, std::string stored_as,
                          FileFailure::Bound bound, std::uint64_t bytes) {
    FileFailure file{os_error, "kind", "message"};
    file.stored_as = std::move(stored_as);
    file.bound = bound;
    file.bound_bytes = bytes;
    return Error::file_error(std::move(file));
  };
  // Unlike the upload name in the first test, this one includes ".bgcode": file_failed prints
  // stored_as as it stands and adds nothing.
  const std::string stored = "5d0c2a4e-8f13-4b7a-9c62-0e1f4d7a8b35.bgcode";
  std::vector<Case> cases;
  // A stored_as that is not empty selects the text about a cut-short upload, and an os_error other
  // than 0 selects "could not be read" within it.
  cases.push_back(
      {.what = "a read error while sent",
       .exchanges = {no_reply(HttpMethod::kPut, "/u")},
       .error = failure(EIO, stored, FileFailure::Bound::kNone, 0),
       .load = true,
       .hints = {"hint: the file to upload, part.bgcode, could not be read "
                 "while it was being sent: the printer got it cut short, and "
                 "may keep what it got as " +
                 stored}});
  // The same failure with os_error 0 reads as "changed". Zero has this meaning only once the
  // configuration is decoded; before that, file_failed takes it for text that is not UTF-8.
  cases.push_back(
      {.what = "changed while sent",
       .exchanges = {no_reply(HttpMethod::kPut, "/u")},
       .error = failure(0, stored, FileFailure::Bound::kNone, 0),
       .load = true,
       .hints = {"hint: the file to upload, part.bgcode, changed while it was "
                 "being sent: the printer got it cut short, and may keep what "
                 "it got as " +
                 stored}});
  // 1 << 30 is 1024 * 1024 * 1024 bytes, shown as 1.0 GiB. This row and the next share ENOMEM, so
  // the bound is what tells them apart.
  cases.push_back(
      {.what = "a pipe past its bound",
       .error = failure(ENOMEM, "", FileFailure::Bound::kStream, 1 << 30),
       .load = true,
       .hints = {"hint: the file to upload, part.bgcode, is a pipe or a "
                 "device, from which vandrel reads at most 1.0 GiB into "
                 "memory: write it to a file first, which has no such limit"}});
  // 300 << 20 is 300 * 1024 * 1024 bytes, shown as 300.0 MiB. The brackets appear because the
  // number is above 0; with 0 the hint would leave them out.
  cases.push_back(
      {.what = "a pipe past the memory",
       .error = failure(ENOMEM, "", FileFailure::Bound::kMemory, 300 << 20),
       .load = true,
       .hints = {"hint: the file to upload, part.bgcode, is a pipe or a "
                 "device, read into memory, and more than this machine's "
                 "memory can take now (at most 300.0 MiB): write it to a file "
                 "first, which is read as it is sent"}});
  check(cases);
}

// file_failed decides which file is meant from the state of the run, not from a path in the error:
// without a decoded printer it is the configuration, and with one it is the file to upload. The
// rows set configured accordingly and vary os_error within each half.
TEST(FileHintsTest, WhichFileFailed) {
  std::vector<Case> cases;
  cases.push_back({.what = "no configuration",
                   .error = file_error(ENOENT),
                   .configured = false,
                   .hints = {"hint: there is no configuration file at "
                             "printer.toml (the path given to -p)"}});
  // `-p part.bgcode load printer.toml`: the configuration is the print file.
  cases.push_back({.what = "configuration not UTF-8",
                   .error = file_error(0),
                   .configured = false,
                   .load = true,
                   .hints = {"hint: the configuration file printer.toml is not "
                             "UTF-8 text: -p takes the configuration, and load "
                             "the file to upload"}});
  // EACCES is neither ENOENT nor 0, so it reaches the last of the configuration texts, which names
  // the file without giving a cause.
  cases.push_back({.what = "configuration unreadable",
                   .error = file_error(EACCES),
                   .configured = false,
                   .hints = {"hint: the file that could not be read is the "
                             "configuration file printer.toml (given to -p)"}});
  // The same ENOENT as in the first row, but with the configuration decoded and a load path set,
  // so the hint moves to the file to upload.
  cases.push_back(
      {.what = "no file to upload",
       .error = file_error(ENOENT),
       .load = true,
       .hints = {"hint: there is no file to upload at part.bgcode"}});
  // EISDIR matches none of the special cases, and the error has neither a stored name nor a bound,
  // so the closing fallback of file_failed answers.
  cases.push_back(
      {.what = "file to upload unreadable",
       .error = file_error(EISDIR),
       .load = true,
       .hints = {"hint: the file that failed is the file to upload, "
                 "part.bgcode"}});
  check(cases);
}

// `load printer.toml`: the key went to the printer in the file.
TEST(FileHintsTest, AConfigurationUploaded) {
  std::vector<Case> cases;
  // The 201 is below 400, so config_uploaded says that the key is now stored. upload_holds_key
  // comes after hints because designated initializers must follow the order in which Case declares
  // its fields.
  cases.push_back({.what = "stored",
                   .exchanges = {kUploadStored},
                   .load = true,
                   .hints = {"hint: the file uploaded, part.bgcode, is a "
                             "configuration, and the printer now stores it "
                             "with its API key under the name printed above: "
                             "delete it there, and give load the file to "
                             "print"},
                   .upload_holds_key = true});
  // config_uploaded looks at the upload alone, so the refused print request does not change its
  // text. With output_above false the name can't be called "printed above", and the_name says
  // where it was written instead.
  cases.push_back(
      {.what = "stored, not printed",
       .exchanges = {kUploadStored,
                     reply(HttpMethod::kPost, "/u", 415, "Unsupported")},
       .load = true,
       .hints = {"hint: the file is stored, but the printer did not start "
                 "printing it (415 Unsupported)",
                 "hint: the file uploaded, part.bgcode, is a configuration, "
                 "and the printer now stores it with its API key under the "
                 "name written to standard output: delete it there, and give "
                 "load the file to print"},
       .output_above = false,
       .upload_holds_key = true});
  // A 500 still means that the request reached the printer, so the key went out even though
  // nothing was stored. The hint keeps that part and drops the advice to delete the file.
  cases.push_back(
      {.what = "refused",
       .exchanges = {reply(HttpMethod::kPut, "/u", 500, "Busy")},
       .load = true,
       .hints = {"hint: the printer did not store the file (500 Busy): the "
                 "name printed above is not on the printer",
                 "hint: the file uploaded, part.bgcode, is a configuration, "
                 "and its API key went to the printer in it, though the "
                 "printer did not store it: load takes the file to print"},
       .upload_holds_key = true});
  // Without a status there is no telling what the printer received, so config_uploaded says
  // nothing, and the row expects no hints at all.
  cases.push_back({.what = "not sent",
                   .exchanges = {no_reply(HttpMethod::kPut, "/u")},
                   .error = http_error(Fault::kOther),
                   .load = true,
                   .upload_holds_key = true});
  check(cases);
}

// key_readable_by_others tests the mode against the read bits of the group and of others, 044
// together. Either bit is enough: 0644 & 044 is 044, 0640 & 044 is 040, and 0600 & 044 is 0.
TEST(FileHintsTest, AKeyThatOthersCanRead) {
  std::vector<Case> cases;
  // Both requests succeeded and there is no error: this hint does not wait for a run to fail.
  cases.push_back({.what = "others can read it",
                   .exchanges = {kStatusOk, kStatusOk},
                   .mode = 0644,
                   .hints = {"hint: printer.toml holds the API key, and other "
                             "users can read it (mode 644): chmod 600 "
                             "printer.toml"}});
  cases.push_back({.what = "the group can read it",
                   .mode = 0640,
                   .hints = {"hint: printer.toml holds the API key, and other "
                             "users can read it (mode 640): chmod 600 "
                             "printer.toml"}});
  cases.push_back({.what = "only its owner", .mode = 0600});
  // The missing mode has to be written out, because Case defaults to 0600 and would otherwise
  // repeat the row above.
  cases.push_back({.what = "not a regular file", .mode = std::nullopt});
  check(cases);

  // No key, nothing to keep; a path that a shell would split is quoted.
  RunFacts facts;
  // The space and the quote make shell_word quote the path. Nothing in it acts on a terminal, so
  // it gets single quotes rather than $'...'.
  facts.config_path = "my printer's.toml";
  // The second value is has_api_key. hints_of passes true for a configured printer, so this case
  // has to build its RunFacts by hand.
  facts.printer = ConfiguredPrinter{"192.168.1.20", false};
  // Others can read this mode, so the missing key is the one thing that keeps the rule silent in
  // the next check.
  facts.config_mode = 0666;
  EXPECT_TRUE(hints_for(facts).empty());
  facts.printer->has_api_key = true;
  // The path appears twice in different forms: as it is in the sentence, and as a shell word in
  // the command. Inside single quotes a quote becomes '\'', which closes the word, adds an escaped
  // quote and opens it again.
  EXPECT_EQ(hints_for(facts),
            std::vector<std::string>{
                "hint: my printer's.toml holds the API key, and other users "
                "can read it (mode 666): chmod 600 'my printer'\\''s.toml'"});
  // A path with what a terminal acts on goes in $'...', whose escapes the
  // shell reads; the rest of the hint shows it escaped.
  const struct {
    const char* path;
    // The expected word, with its backslashes doubled for C++. In the third row the backslash is
    // escaped, the tab becomes \x09, the stray byte ff becomes \xff, and the valid two-byte
    // character c3 a9 stays. In the last row one three-byte character that acts on a terminal
    // becomes three escapes. Two digits per byte keep the "b" after \x0a out of the escape.
    const char* word;
  } controls[] = {
      {"a\nb.toml", "$'a\\x0ab.toml'"},
      {"it's \x1b[2J.toml", "$'it\\'s \\x1b[2J.toml'"},
      {"back\\slash\t\xff\xc3\xa9.toml",
       "$'back\\\\slash\\x09\\xff\xc3\xa9.toml'"},
      {"\xe2\x80\xae.toml", "$'\\xe2\\x80\\xae.toml'"},
  };
  // The key and the mode 0666 set above stay in facts, so each path gives the hint again and only
  // the quoting differs.
  for (const auto& c : controls) {
    facts.config_path = c.path;
    const std::vector<std::string> hints = hints_for(facts);
    // This must be an ASSERT: the next check reads hints[0], which does not exist if no hint came
    // back.
    ASSERT_EQ(hints.size(), 1u) << c.path;
    // The command ends the hint, so comparing the end checks the shell word apart from the escaped
    // path shown earlier in the line.
    EXPECT_TRUE(hints[0].ends_with(std::string("chmod 600 ") + c.word))
        << hints[0];
  }
}

}  // namespace
}  // namespace vandrel::hint_cases
