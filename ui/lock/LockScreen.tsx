// The PIN screen over a locked window: one field, one button, a shake on a wrong PIN, and
// after a few wrong ones the seconds to wait before the next try.
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { MailGlyph } from '../components/brand';
import { Button } from '../components/controls';
import { useI18n } from '../i18n';
import { isValidPin } from './lockRecord';
import { lockStore, useLock } from './lockStore';
import './lock.css';

/** Only the digits of what was typed or pasted, at most eight. */
export function pinDigits(text: string): string {
  return text.replace(/[^0-9]/g, '').slice(0, 8);
}

export function LockScreen() {
  const { t } = useI18n();
  const attempts = useLock((s) => s.attempts);
  const waitUntil = useLock((s) => s.waitUntil);
  const [now, setNow] = useState(() => Date.now());
  const waitSeconds = Math.max(0, Math.ceil((waitUntil - now) / 1000));
  const [pin, setPin] = useState('');
  const [busy, setBusy] = useState(false);
  const [wrong, setWrong] = useState(false);
  const running = useRef(false);
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => field.current?.focus(), []);

  // The countdown ticks each second while a delay runs.
  useEffect(() => {
    setNow(Date.now());
    if (waitUntil <= Date.now()) return;
    const timer = setInterval(() => {
      setNow(Date.now());
      if (Date.now() >= waitUntil) clearInterval(timer);
    }, 1000);
    return () => clearInterval(timer);
  }, [waitUntil]);

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    if (running.current || !isValidPin(pin) || Date.now() < lockStore.getState().waitUntil) return;
    running.current = true;
    setBusy(true);
    const ok = await lockStore.getState().unlock(pin);
    running.current = false;
    setBusy(false);
    if (ok) return;
    setWrong(true);
    setPin('');
    field.current?.focus();
  };

  return (
    <div className="lock-screen" role="dialog" aria-modal="true" aria-labelledby="lock-title" data-lock-screen>
      <form className="lock-card" onSubmit={submit}>
        <MailGlyph size={40} />
        <h1 id="lock-title">{t('lock.title')}</h1>
        <p className="lock-hint">{t('lock.hint')}</p>
        <input
          ref={field}
          className="pel-field lock-input"
          type="password"
          inputMode="numeric"
          autoComplete="off"
          maxLength={8}
          aria-label={t('lock.pin')}
          aria-invalid={wrong || undefined}
          placeholder={t('lock.pinPlaceholder')}
          value={pin}
          onChange={(e) => {
            setPin(pinDigits(e.target.value));
            setWrong(false);
          }}
          data-lock-input
        />
        {wrong && (
          <p key={attempts} className="lock-error" role="alert" data-lock-error>
            {t('lock.wrong')}
          </p>
        )}
        {waitSeconds > 0 && (
          <p className="lock-wait" aria-live="polite" data-lock-wait>
            {t('lock.wait', { n: waitSeconds })}
          </p>
        )}
        <Button type="submit" variant="primary" disabled={busy || !isValidPin(pin) || waitSeconds > 0} data-lock-submit>
          {t('lock.unlock')}
        </Button>
        <p className="lock-digits">4–8 {t('lock.digits')}</p>
      </form>
    </div>
  );
}
