import { useEffect, useMemo, useState } from 'react';
import { isDesktop } from '../../bridge/bridge';
import { Button, Segmented } from '../../components/controls';
import type { Account } from '../../model/types';
import { showToast } from '../../store/port';
import { useSettings, useSettingsApi, useTexts } from '../port';
import { exportAccountMail, exportFolderPath, type ExportWhere } from './exportBeforeRemoval';
import { removalCounts, removalCountsLine, removalExportName, removalIntroKey, removedDescription } from './removal';

/** Removing an account, optionally after saving its mail; a failed or cancelled export removes nothing. */
export function AccountRemoveDialog(props: { account: Account; done(): void }) {
  const api = useSettingsApi();
  const { t } = useTexts();
  const { account } = props;
  const mailbox = useSettings((s) => s.mailbox);
  const counts = useMemo(() => (mailbox ? removalCounts(mailbox, account.id) : { messages: 0, events: 0, signatures: 0 }), [mailbox, account.id]);
  const desktop = isDesktop();
  const [where, setWhere] = useState<ExportWhere>('app');
  const [folder, setFolder] = useState('');
  const [busy, setBusy] = useState(false);
  const fileName = useMemo(() => removalExportName(new Date(), account.name).shown, [account.name]);

  useEffect(() => {
    if (desktop) void exportFolderPath().then((path) => setFolder(path ?? ''));
  }, [desktop]);

  const remove = async () => {
    const result = await api.getState().removeAccount(account.id);
    if (!result.ok) return;
    showToast({ tone: 'success', title: t('account.removed'), description: removedDescription(result, account.name, t) });
    props.done();
  };

  const run = async (exportFirst: boolean) => {
    setBusy(true);
    try {
      if (exportFirst) {
        const current = api.getState().mailbox;
        if (!current) return;
        const outcome = await exportAccountMail(current, account.id, { where, title: t('account.removeFolderPickHint'), now: new Date() });
        if (outcome.status === 'failed') showToast({ tone: 'error', title: t('settings.exportFailed'), description: outcome.error || undefined });
        if (outcome.status !== 'done') return;
      }
      await remove();
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="acct-remove" data-account-remove>
      <p>{t(removalIntroKey(account))}</p>
      <p className="acct-note" data-remove-counts>
        {removalCountsLine(counts, t)}
      </p>
      {desktop ? (
        <div className="acct-field">
          <span className="acct-field__label">{t('account.removeFolder')}</span>
          <Segmented<ExportWhere>
            size="sm"
            label={t('account.removeFolder')}
            value={where}
            onChange={setWhere}
            choices={[
              { value: 'app', label: t('account.removeFolderApp') },
              { value: 'pick', label: t('account.removeFolderPick') },
            ]}
          />
          <p className="acct-note" data-export-name>
            {where === 'app' ? `${folder ? `${folder}/` : ''}${fileName}` : `${t('account.removeFolderPickHint')} · ${fileName}`}
          </p>
          <p className="acct-note">{t('account.removeExportMbox')}</p>
        </div>
      ) : (
        <p className="acct-note">{t('account.removeExportBackup')}</p>
      )}
      <footer className="acct-row-buttons acct-row-buttons--end">
        <Button variant="ghost" onClick={props.done}>
          {t('common.cancel')}
        </Button>
        <Button variant="outline" disabled={busy} onClick={() => void run(false)} data-remove-anyway>
          {t('account.removeAnyway')}
        </Button>
        <Button variant="danger" disabled={busy} onClick={() => void run(true)} data-export-remove>
          {t('account.exportAndRemove')}
        </Button>
      </footer>
    </div>
  );
}
