import { Mail } from 'lucide-react';
import { useTexts } from '../port';
import { AccountGuide } from './AccountGuide';
import './accounts.css';

/** In place of the empty desk while no account exists: how to connect one, and the button that starts it. */
export function GettingStarted(props: { onAdd(): void }) {
  const { t } = useTexts();
  return (
    <section className="acct-start" data-getting-started>
      <header>
        <Mail size={28} aria-hidden="true" />
        <p className="acct-note">{t('welcome.eyebrow')}</p>
        <h2>{t('welcome.title')}</h2>
        <p className="acct-note">{t('welcome.bodyReal')}</p>
      </header>
      <div className="acct-start__card">
        <h3>{t('guide.title')}</h3>
        <AccountGuide onAdd={props.onAdd} />
      </div>
    </section>
  );
}
