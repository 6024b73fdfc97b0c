// Privacy's attachment group: scanning on or off, the local engines, and the online
// service's address and key (the key goes to the system keyring, never to the mailbox).
import { useEffect, useState } from 'react';
import { engineLine, scanApiKeyDelete, scanApiKeyHas, scanApiKeySave, scanEngines, type ScanEngines } from '../../attachments/scanSettings';
import { isDesktop } from '../../bridge/bridge';
import { Button, Switch, TextInput } from '../../components/controls';
import { showToast } from '../../store/port';
import { SettingsGroup, SettingsRow } from '../frame/layout';
import { useSettings, useSettingsApi, useTexts } from '../port';

export function AttachmentScanGroup() {
  const { t } = useTexts();
  const api = useSettingsApi();
  const on = useSettings((s) => s.mailbox?.settings.scanAttachments ?? false);
  const apiUrl = useSettings((s) => s.mailbox?.settings.scanApiUrl ?? '');
  const desktop = isDesktop();
  const [engines, setEngines] = useState<ScanEngines | null>(null);
  const [hasKey, setHasKey] = useState(false);
  const [key, setKey] = useState('');
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    if (!desktop) return;
    let live = true;
    void scanEngines().then((found) => live && setEngines(found));
    void scanApiKeyHas().then((stored) => live && setHasKey(stored));
    return () => {
      live = false;
    };
  }, [desktop]);

  const save = async () => {
    const secret = key.trim();
    if (!secret || busy) return;
    setBusy(true);
    const outcome = await scanApiKeySave(secret);
    setBusy(false);
    if (outcome.ok) {
      setKey('');
      setHasKey(true);
      showToast({ tone: 'success', title: t('settings.scanApiKeySaved') });
    } else {
      showToast({ tone: 'error', title: t('security.scan.failed'), ...(outcome.reason ? { description: outcome.reason } : {}) });
    }
  };

  const forget = async () => {
    if (busy) return;
    setBusy(true);
    const outcome = await scanApiKeyDelete();
    setBusy(false);
    if (outcome.ok) {
      setHasKey(false);
      showToast({ tone: 'success', title: t('settings.scanApiKeyDeleted') });
    } else {
      showToast({ tone: 'error', title: t('security.scan.failed'), ...(outcome.reason ? { description: outcome.reason } : {}) });
    }
  };

  return (
    <SettingsGroup label={t('settings.attachments')}>
      <SettingsRow label={t('settings.scanAttachments')} hint={t('settings.scanAttachmentsHint')}>
        <Switch checked={on} label={t('settings.scanAttachments')} onCheckedChange={(v) => api.getState().setSettings({ scanAttachments: v })} />
      </SettingsRow>
      <SettingsRow label={t('settings.scanEngines')}>
        <span data-scan-engines>{engineLine(engines, desktop, t)}</span>
      </SettingsRow>
      <SettingsRow label={t('settings.scanApi')} hint={t('settings.scanApiHint')}>
        <TextInput
          aria-label={t('settings.scanApiUrl')}
          placeholder="https://…/{hash}"
          spellCheck={false}
          value={apiUrl}
          onChange={(e) => api.getState().setSettings({ scanApiUrl: e.target.value.trim() })}
        />
      </SettingsRow>
      <SettingsRow label={t('settings.scanApiKey')}>
        <div className="settings-inline">
          <TextInput
            type="password"
            autoComplete="off"
            aria-label={t('settings.scanApiKey')}
            disabled={!desktop}
            value={key}
            onChange={(e) => setKey(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter') void save();
            }}
          />
          <Button size="sm" disabled={!desktop || busy || key.trim() === ''} onClick={() => void save()} data-action="scan-key-save">
            {t('settings.scanApiKeySave')}
          </Button>
          {hasKey && (
            <Button size="sm" variant="danger" disabled={busy} onClick={() => void forget()} data-action="scan-key-delete">
              {t('settings.scanApiKeyDelete')}
            </Button>
          )}
        </div>
      </SettingsRow>
    </SettingsGroup>
  );
}
