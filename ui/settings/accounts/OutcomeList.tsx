import type { ProbeOutcome } from '../../accounts/providers';
import { useTexts } from '../port';

/** The tests run so far: protocol, what the server's answer means, and its words. */
export function OutcomeList(props: { outcomes: readonly ProbeOutcome[] }) {
  const { t } = useTexts();
  if (props.outcomes.length === 0) return null;
  return (
    <ul className="acct-outcomes" data-outcomes>
      {props.outcomes.map((o) => (
        <li key={o.protocol} data-outcome={o.protocol} className={o.ok ? 'acct-outcome acct-outcome--ok' : 'acct-outcome acct-outcome--bad'}>
          <strong>{o.protocol.toUpperCase()}</strong> {t(o.key)}
          {o.detail && <span className="acct-outcome__detail">{o.detail}</span>}
        </li>
      ))}
    </ul>
  );
}
