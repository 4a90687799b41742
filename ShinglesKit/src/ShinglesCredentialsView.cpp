#include "ShinglesCredentialsView.h"

#include "ShinglesClipboard.h"
#include "ShinglesStyle.h"
#include "ShinglesTheme.h"

#include "ShinglesKit/core/ShinglesSecrets.h"

#include "platform/core/Async.h"
#include "platform/core/SerialQueue.h"
#include "platform/ui/Button.h"
#include "platform/ui/Context.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutModifiers.h"
#include "platform/ui/List.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"

namespace shingles {

namespace {

bool notEmpty(const QString &text) { return !text.isEmpty(); }

const QString kGitHubKey = QStringLiteral("github_pat");
const QString kOpenRouterKey = QStringLiteral("openrouter_api_key");

platform::SerialQueue &keyWrites() {
  static platform::SerialQueue queue(QStringLiteral("shingles key writes"));
  return queue;
}

// One blocking write through the config script: none, or why it failed.
std::optional<QString> writeKey(const QString &key, const QString &value) {
  if (key == kOpenRouterKey) return ShinglesSecrets::saveOpenRouterKey(value);
  const auto [status, message] = ShinglesSecrets::setConfigKey(key, value);
  if (status == 0) return std::nullopt;
  return message.trimmed();
}

auto writeKeyInBackground(QString key, QString value) {
  return platform::runOn(keyWrites(), [key = std::move(key), value = std::move(value)] { return writeKey(key, value); });
}

struct Row {
  QString key, current, loaded;
};

}  // namespace

bool looksLikeGitHubToken(const QString &text) {
  const QString t = text.trimmed();
  return t.startsWith(QLatin1String("ghp_")) || t.startsWith(QLatin1String("github_pat_"));
}

const std::vector<CredentialKey> &credentialKeys() {
  static const std::vector<CredentialKey> keys{
      {QStringLiteral("GitHub PAT"), kGitHubKey, QStringLiteral("ghp_…"),
       QStringLiteral("Reads and writes the shingles queue"), looksLikeGitHubToken},
      {QStringLiteral("Anthropic API Key"), QStringLiteral("anthropic_api_key"), QStringLiteral("sk-ant-…"),
       QStringLiteral("Used by `claude` for the Work Todos command"), notEmpty},
      {QStringLiteral("OpenRouter API Key"), kOpenRouterKey, QStringLiteral("sk-or-…"),
       QStringLiteral("Used by the paste-to-shingle extractor"),
       [](const QString &t) { return t.startsWith(QLatin1String("sk-or-")); }},
      {QStringLiteral("xAI API Key"), QStringLiteral("xai_api_key"), QStringLiteral("xai-…"),
       QStringLiteral("Grok voice sessions"), notEmpty},
      {QStringLiteral("Hugging Face Token"), QStringLiteral("huggingface_token"), QStringLiteral("hf_…"),
       QStringLiteral("Downloads gated model weights (image-to-3D, local voice)"),
       [](const QString &t) { return t.startsWith(QLatin1String("hf_")); }},
      {QStringLiteral("Shorebird Token"), QStringLiteral("shorebird_token"), QStringLiteral("shorebird token"),
       QStringLiteral("Release and patch builds — the interactive login is not enough"), notEmpty},
      {QStringLiteral("PostHog API Key"), QStringLiteral("posthog_api_key"), QStringLiteral("phc_…"),
       QStringLiteral("Uploads the Android symbol mapping during a release"), notEmpty},
  };
  return keys;
}

ShinglesCredentialsModel::ShinglesCredentialsModel(QString openRouterKeyKey_, QString patKey_)
    : openRouterKeyKey(std::move(openRouterKeyKey_)), patKey(std::move(patKey_)) {}

QString ShinglesCredentialsModel::field(const QString &key) const {
  const auto it = fields.get().find(key);
  return it == fields.get().end() ? QString() : it->second;
}

void ShinglesCredentialsModel::setField(const QString &key, const QString &text) {
  Keys next = fields.get();
  next[key] = text;
  fields.set(std::move(next));
}

bool ShinglesCredentialsModel::hasChanges() const {
  for (const CredentialKey &k : credentialKeys()) {
    const auto stored = loaded.get().find(k.configKey);
    if (field(k.configKey) != (stored == loaded.get().end() ? QString() : stored->second)) return true;
  }
  return false;
}

void ShinglesCredentialsModel::fillFields(const Keys &keys) {
  Keys next;
  for (const CredentialKey &k : credentialKeys()) {
    const auto it = keys.find(k.configKey);
    next[k.configKey] = it == keys.end() ? QString() : it->second;
  }
  fields.set(std::move(next));
}

void ShinglesCredentialsModel::load() {
  ShinglesSecrets &secrets = ShinglesSecrets::shared();
  Keys keys = ShinglesSecrets::loadConfigKeys();
  const QString openRouter = secrets.resolvedOpenRouterKey(openRouterKeyKey);
  if (openRouter.isEmpty()) keys.erase(kOpenRouterKey);
  else keys[kOpenRouterKey] = openRouter;
  QString token = patKey.isEmpty() ? QString() : secrets.value(patKey).value_or(QString()).trimmed();
  if (token.isEmpty()) token = ShinglesSecrets::configKeyValue(kGitHubKey).value_or(QString());
  if (token.isEmpty()) keys.erase(kGitHubKey);
  else keys[kGitHubKey] = token;
  loaded.set(keys);
  fillFields(keys);
  status.set(std::nullopt);
  error.set(std::nullopt);
}

void loadWhenAnswered(const std::shared_ptr<ShinglesCredentialsModel> &model) {
  // The app's store answers its keys behind the screen; the fields wait for both.
  const std::weak_ptr<ShinglesCredentialsModel> weak = model;
  ShinglesSecrets::shared().whenAnswered(model->openRouterKeyKey, [weak] {
    const auto m = weak.lock();
    if (!m) return;
    ShinglesSecrets::shared().whenAnswered(m->patKey, [weak] {
      if (const auto again = weak.lock()) again->load();
    });
  });
}

void ShinglesCredentialsModel::revert() { fillFields(loaded.get()); }

namespace {

// Rows one after another, each write finished before the next; no lambda in here.
QCoro::Task<std::pair<std::optional<QString>, int>> writeChangedKeys(std::vector<Row> rows, QString patKey) {
  int count = 0;
  for (const Row &row : rows) {
    if (row.current == row.loaded) continue;
    std::optional<QString> failure;
    if (row.key == kGitHubKey) failure = (co_await ShinglesSecrets::shared().saveGitHubToken(row.current, patKey)).message();
    else failure = co_await writeKeyInBackground(row.key, row.current);
    if (failure) co_return std::make_pair(std::optional<QString>(row.key + QStringLiteral(": ") + *failure), count);
    ++count;
  }
  co_return std::make_pair(std::optional<QString>(), count);
}

}  // namespace

QCoro::Task<> ShinglesCredentialsModel::save() {
  if (!hasChanges() || saving.get()) co_return;
  saving.set(true);
  status.set(std::nullopt);
  error.set(std::nullopt);
  std::vector<Row> rows;
  for (const CredentialKey &k : credentialKeys()) {
    const auto stored = loaded.get().find(k.configKey);
    rows.push_back({k.configKey, field(k.configKey), stored == loaded.get().end() ? QString() : stored->second});
  }
  const std::pair<std::optional<QString>, int> result = co_await writeChangedKeys(std::move(rows), patKey);
  saving.set(false);
  if (result.first) {
    // The unsaved rows stay changes, so Save stays available.
    error.set(result.first);
    co_return;
  }
  load();
  status.set(QStringLiteral("Saved %1 key%2").arg(result.second).arg(result.second == 1 ? QString() : QStringLiteral("s")));
}

ui::View shinglesSaveButton(bool saving, bool active, std::function<void()> action) {
  const ShinglesTheme &t = ShinglesTheme::current();
  ui::View label = saving ? ui::View(ui::ProgressView().controlSize(ui::ControlSize::small))
                          : ui::View(ui::Text(QStringLiteral("Save")));
  return ui::Button(std::move(action),
                    std::move(label)
                        .font(ui::Font::subheadline().weight(ui::Font::Weight::semibold))
                        .foregroundStyle(active ? t.onAccent : t.textTertiary)
                        .padding(ui::EdgeInsets(7, 16, 7, 16))
                        .background(ui::Capsule().fill(active ? t.accentFill : t.neutral.opacity(0.25))))
      .buttonStyle(ui::PlainButtonStyle())
      .disabled(!active);
}

namespace {

ui::View statusLine(const CredentialKey &key, const QString &text) {
  const ShinglesTheme &t = ShinglesTheme::current();
  const bool configured = key.configured(text);
  return ui::Label(configured ? QStringLiteral("Configured") : key.help,
                   configured ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("info.circle"))
      .font(ui::Font::caption())
      .foregroundStyle(configured ? t.success : t.textSecondary);
}

}  // namespace

ui::View ShinglesCredentialsView::body(ui::Context &ctx) const {
  const ShinglesTheme &t = ShinglesTheme::current();
  const auto model = ctx.stateObject<ShinglesCredentialsModel>(
      [this] { return new ShinglesCredentialsModel(openRouterKeyKey, patKey); });
  ctx.observe(*model);

  ui::Views sections;
  for (const CredentialKey &key : credentialKeys()) {
    const QString k = key.configKey;
    const ui::Binding<QString> text([model, k] { return model->field(k); },
                                    [model, k](const QString &v) { model->setField(k, v); });
    sections.push_back(ui::Section(
        shinglesSectionHeader(ui::Text(key.header)),
        {shinglesListRow(ui::SecureField(key.placeholder, text).accessibilityIdentifier(QStringLiteral("key-") + k)),
         shinglesListRow(statusLine(key, model->field(k)))}));
  }

  const bool saving = model->saving.get();
  const bool canAct = model->hasChanges() && !saving;
  ui::Views saveRow{shinglesSaveButton(saving, canAct, [model] { platform::detach(model->save()); })
                        .accessibilityIdentifier(QStringLiteral("keys-save")),
                    ui::Button(QStringLiteral("Revert"), [model] { model->revert(); })
                        .disabled(!canAct)
                        .accessibilityIdentifier(QStringLiteral("keys-revert")),
                    ui::Spacer()};
  if (const std::optional<QString> &error = model->error.get()) {
    saveRow.push_back(shinglesCopyableError(ui::Label(*error, QStringLiteral("exclamationmark.triangle.fill"))
                                                .font(ui::Font::caption())
                                                .foregroundStyle(t.danger)
                                                .lineLimit(2),
                                            *error));
  } else if (const std::optional<QString> &status = model->status.get()) {
    saveRow.push_back(ui::Label(*status, QStringLiteral("checkmark.circle.fill")).font(ui::Font::caption()).foregroundStyle(t.success));
  }
  sections.push_back(ui::Section(ui::Views{shinglesListRow(ui::HStack(ui::VerticalAlignment::center(), 10.0, saveRow))}));
  sections.push_back(ui::Section(ui::Views{shinglesListRow(
      ui::Text(QStringLiteral("Saved to ~/.shingles/config.json, and to ~/.shingles/secrets.env, which every new "
                              "terminal on this computer reads."))
          .font(ui::Font::caption())
          .foregroundStyle(t.textSecondary))}));

  return shinglesThemed(shinglesSheetBackground(shinglesHiddenScrollBackground(ui::Form(sections)))
                            .frame(ui::FrameLimits{.minWidth = 480, .minHeight = 540})
                            .navigationTitle(QStringLiteral("Keys"))
                            .onAppear([model] { loadWhenAnswered(model); }));
}

}  // namespace shingles
