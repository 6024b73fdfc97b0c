import { AtSign, KeyRound, Plug, Server } from 'lucide-react';
import { Button } from '../../components/controls';
import { useTexts } from '../port';

const steps = [
  { icon: AtSign, title: 'guide.address.title', body: 'guide.address.body' },
  { icon: KeyRound, title: 'guide.password.title', body: 'guide.password.body' },
  { icon: Server, title: 'guide.servers.title', body: 'guide.servers.body' },
  { icon: Plug, title: 'guide.test.title', body: 'guide.test.body' },
] as const;

/** What connecting an account asks for, step by step, with the way to start. */
export function AccountGuide(props: { onAdd?: () => void; className?: string }) {
  const { t } = useTexts();
  return (
    <div className={props.className ? `acct-guide ${props.className}` : 'acct-guide'} data-account-guide>
      <ol className="acct-guide__steps">
        {steps.map(({ icon: Icon, title, body }, i) => (
          <li key={title}>
            <span className="acct-guide__number">{i + 1}</span>
            <Icon size={16} aria-hidden="true" />
            <div>
              <strong>{t(title)}</strong>
              <p>{t(body)}</p>
            </div>
          </li>
        ))}
      </ol>
      <p className="acct-note">{t('guide.more')}</p>
      {props.onAdd && (
        <Button variant="primary" onClick={props.onAdd} data-guide-add>
          {t('guide.add')}
        </Button>
      )}
    </div>
  );
}
