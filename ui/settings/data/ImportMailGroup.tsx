import { Loader2 } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { Button } from '../../components/controls';
import { mailImportCancel, onImportProgress } from '../../import/commands';
import { importProgressText } from '../../import/texts';
import type { ImportProgress } from '../../import/types';
import { showToast } from '../../store/port';
import { SettingsGroup, SettingsRow } from '../frame/layout';
import { useSettings, useSettingsApi, useTexts } from '../port';
import { importOutcome } from './outcomes';

/** Mail files from other clients brought into one account's mailbox. */
export function ImportMailGroup({ desktop }: { desktop: boolean }) {
  const api = useSettingsApi();
  const { t, language } = useTexts();
  const accounts = useSettings((s) => s.mailbox?.accounts ?? []);
  const shown = useSettings((s) => s.accountId);
  const [target, setTarget] = useState('');
  const [running, setRunning] = useState(false);
  const [progress, setProgress] = useState<ImportProgress | null>(null);
  const cancelled = useRef(false);

  useEffect(() => {
    if (!target && accounts.length) setTarget(accounts.some((a) => a.id === shown) ? shown : accounts[0].id);
  }, [target, accounts, shown]);
  useEffect(() => onImportProgress(setProgress), []);

  const run = async () => {
    const accountId = target || accounts[0]?.id;
    if (!accountId) return;
    setRunning(true);
    setProgress(null);
    cancelled.current = false;
    try {
      const result = await api.getState().importMail(accountId, () => cancelled.current);
      const toast = importOutcome(result, accounts.find((a) => a.id === accountId)?.name, { t, language });
      if (toast) showToast(toast);
    } finally {
      setRunning(false);
      setProgress(null);
    }
  };

  const cancel = () => {
    cancelled.current = true;
    void mailImportCancel();
  };

  const none = accounts.length === 0;
  return (
    <SettingsGroup label={t('settings.importGroup')} hint={t('settings.importHint')}>
      <SettingsRow label={t('settings.import')} hint={t(desktop ? 'settings.importWhere' : 'settings.importDesktop')}>
        <select
          data-import-target
          aria-label={t('settings.importTarget')}
          value={target}
          disabled={!desktop || none}
          onChange={(e) => setTarget(e.target.value)}
          className="data-select"
        >
          {accounts.map((a) => (
            <option key={a.id} value={a.id}>
              {a.name} · {a.email}
            </option>
          ))}
        </select>
        <Button variant="secondary" data-import-run disabled={!desktop || running || none} onClick={() => void run()}>
          {running ? <Loader2 size={15} className="data-spin" /> : null}
          {t(running ? 'settings.importReading' : 'settings.importRun')}
        </Button>
      </SettingsRow>
      {running && progress ? (
        <div className="data-progress">
          <span data-import-progress>{importProgressText(progress, language)}</span>
          <Button variant="ghost" size="sm" data-import-cancel onClick={cancel}>
            {t('common.cancel')}
          </Button>
        </div>
      ) : null}
    </SettingsGroup>
  );
}
