import { detailLine } from '../../accounts/outcomeDetail';
import type { ProbeOutcome } from '../../accounts/providers';
import { useTexts } from '../port';

/** The tests run so far: protocol, what the server's answer means, and in clear words why (its own words behind). */
export function OutcomeList(props: { outcomes: readonly ProbeOutcome[] }) {
  const { t } = useTexts();
  if (props.outcomes.length === 0) return null;
  return (
    <ul className="acct-outcomes" data-outcomes>
      {props.outcomes.map((o) => (
        <li key={o.protocol} data-outcome={o.protocol} className={o.ok ? 'acct-outcome acct-outcome--ok' : 'acct-outcome acct-outcome--bad'} title={o.detail}>
          <strong>{o.protocol.toUpperCase()}</strong> {t(o.key)}
          {detailLine(o, t) && <span className="acct-outcome__detail">{detailLine(o, t)}</span>}
        </li>
      ))}
    </ul>
  );
}
