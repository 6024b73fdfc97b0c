// Privacy: the PIN lock. The scanning and key groups of other areas follow it.
import { useState } from 'react';
import { Button } from '../../components/controls';
import { SettingsGroup, SettingsRow } from '../frame/layout';
import { useTexts } from '../port';
import { RemovePinDialog, SetPinDialog } from './PinDialogs';
import { usePinLock, usePinLockApi } from './pinLock';

export function PrivacySection() {
  const { t } = useTexts();
  const lock = usePinLockApi();
  const pinSet = usePinLock((s) => s.pinSet);
  const [dialog, setDialog] = useState<'none' | 'set' | 'remove'>('none');
  return (
    <>
      <SettingsGroup label={t('settings.privacyLock')} hint={t('lock.curtain')}>
        <SettingsRow label={t('settings.lock')} hint={t('settings.lockHint')}>
          <div className="settings-inline">
            <span data-lock-state>{t(pinSet ? 'settings.lockOn' : 'settings.lockOff')}</span>
            <Button size="sm" onClick={() => setDialog('set')}>
              {t('settings.lockSet')}
            </Button>
            {pinSet && (
              <>
                <Button size="sm" onClick={() => lock.getState().lock()}>
                  {t('settings.lockNow')}
                </Button>
                <Button size="sm" variant="danger" onClick={() => setDialog('remove')}>
                  {t('settings.lockRemove')}
                </Button>
              </>
            )}
          </div>
        </SettingsRow>
      </SettingsGroup>
      <SetPinDialog open={dialog === 'set'} onClose={() => setDialog('none')} />
      <RemovePinDialog open={dialog === 'remove'} onClose={() => setDialog('none')} />
    </>
  );
}
