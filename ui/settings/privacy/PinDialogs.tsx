// The PIN dialogs of the privacy section: set (or change, which asks for the current
// PIN first) and remove.
import * as Dialog from '@radix-ui/react-dialog';
import { useState } from 'react';
import { Button, TextInput } from '../../components/controls';
import { showToast } from '../../store/port';
import { useTexts } from '../port';
import { isValidPin, pinDigits, usePinLock, usePinLockApi } from './pinLock';
import '../../organise/organise.css';

function PinField(props: { label: string; value: string; onChange(v: string): void; autoFocus?: boolean }) {
  return (
    <label className="pin-field">
      <span>{props.label}</span>
      <TextInput
        type="password"
        inputMode="numeric"
        autoComplete="off"
        aria-label={props.label}
        autoFocus={props.autoFocus}
        value={props.value}
        onChange={(e) => props.onChange(pinDigits(e.target.value))}
      />
    </label>
  );
}

function PinDialog(props: { open: boolean; title: string; onClose(): void; children: React.ReactNode }) {
  const { t } = useTexts();
  return (
    <Dialog.Root open={props.open} onOpenChange={(open) => !open && props.onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="org-modal__backdrop" />
        <Dialog.Content className="org-modal pin-dialog">
          <Dialog.Title className="org-modal__title">{props.title}</Dialog.Title>
          <Dialog.Description className="org-modal__hint">{t('settings.lockHint')}</Dialog.Description>
          {props.children}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

export function SetPinDialog({ open, onClose }: { open: boolean; onClose(): void }) {
  const { t } = useTexts();
  const lock = usePinLockApi();
  const pinSet = usePinLock((s) => s.pinSet);
  const [current, setCurrent] = useState('');
  const [fresh, setFresh] = useState('');
  const [repeat, setRepeat] = useState('');
  const [wrong, setWrong] = useState(false);
  const close = () => {
    setCurrent('');
    setFresh('');
    setRepeat('');
    setWrong(false);
    onClose();
  };
  const ready = isValidPin(fresh) && fresh === repeat && (!pinSet || isValidPin(current));
  const save = async () => {
    if (pinSet && !(await lock.getState().checkPin(current))) {
      setWrong(true);
      return;
    }
    if (await lock.getState().setPin(fresh)) close();
  };
  return (
    <PinDialog open={open} title={t('settings.lockSet')} onClose={close}>
      {pinSet && (
        <CurrentPinField
          value={current}
          wrong={wrong}
          onChange={(v) => {
            setCurrent(v);
            setWrong(false);
          }}
        />
      )}
      <PinField label={t('settings.lockNew')} value={fresh} autoFocus={!pinSet} onChange={setFresh} />
      <PinField label={t('settings.lockRepeat')} value={repeat} onChange={setRepeat} />
      <div className="org-modal__actions">
        <Button onClick={close}>{t('common.cancel')}</Button>
        <Button variant="primary" disabled={!ready} onClick={() => void save()}>
          {t('common.save')}
        </Button>
      </div>
    </PinDialog>
  );
}

/** The current PIN, asked before it is changed or removed, with the line a wrong one brings. */
function CurrentPinField({ value, wrong, onChange }: { value: string; wrong: boolean; onChange(value: string): void }) {
  const { t } = useTexts();
  return (
    <>
      <PinField label={t('settings.lockCurrent')} value={value} autoFocus onChange={onChange} />
      {wrong && (
        <p className="org-modal__error" role="alert">
          {t('settings.lockWrong')}
        </p>
      )}
    </>
  );
}

export function RemovePinDialog({ open, onClose }: { open: boolean; onClose(): void }) {
  const { t } = useTexts();
  const lock = usePinLockApi();
  const [current, setCurrent] = useState('');
  const [wrong, setWrong] = useState(false);
  const close = () => {
    setCurrent('');
    setWrong(false);
    onClose();
  };
  const remove = async () => {
    if (await lock.getState().removePin(current)) {
      close();
      showToast({ tone: 'success', title: t('settings.lockRemoved') });
    } else setWrong(true);
  };
  return (
    <PinDialog open={open} title={t('settings.lockRemove')} onClose={close}>
      <CurrentPinField
        value={current}
        wrong={wrong}
        onChange={(v) => {
          setCurrent(v);
          setWrong(false);
        }}
      />
      <div className="org-modal__actions">
        <Button onClick={close}>{t('common.cancel')}</Button>
        <Button variant="danger" disabled={!isValidPin(current)} onClick={() => void remove()}>
          {t('settings.lockRemove')}
        </Button>
      </div>
    </PinDialog>
  );
}
