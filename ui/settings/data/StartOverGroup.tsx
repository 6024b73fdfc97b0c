import { useState } from 'react';
import { Button } from '../../components/controls';
import { showToast } from '../../store/port';
import { AccountDialog } from '../accounts/AccountDialog';
import { SettingsGroup, SettingsRow } from '../frame/layout';
import { useSettingsApi, useTexts } from '../port';

/** Going back to the seed mailbox, after a confirmation. */
export function StartOverGroup() {
  const api = useSettingsApi();
  const { t } = useTexts();
  const [open, setOpen] = useState(false);
  const reset = async () => {
    await api.getState().reset();
    setOpen(false);
    showToast({ tone: 'success', title: t('settings.reset') });
  };
  return (
    <SettingsGroup label={t('settings.startOver')}>
      <SettingsRow label={t('settings.reset')} hint={t('settings.resetHint')}>
        <Button variant="danger" onClick={() => setOpen(true)}>
          {t('settings.reset')}
        </Button>
      </SettingsRow>
      <AccountDialog open={open} title={t('settings.reset')} description={t('settings.resetHint')} onClose={() => setOpen(false)}>
        <div className="acct-row-buttons">
          <Button variant="ghost" onClick={() => setOpen(false)}>
            {t('common.cancel')}
          </Button>
          <Button variant="primary" onClick={() => void reset()}>
            {t('common.save')}
          </Button>
        </div>
      </AccountDialog>
    </SettingsGroup>
  );
}
