// The incoming and outgoing server boxes of an account form; each can be tested when the
// account signs in with a password.
import { ServerBox } from './ServerBox';
import { serverProtocols } from './serverFields';
import type { AccountFormState } from './useAccountForm';

export function ServerBoxes({
  state,
  typedPassword,
  showOutcomes,
}: {
  state: AccountFormState;
  /** Whether a test must use the password typed in the form (a saved account may keep its own). */
  typedPassword: boolean;
  /** Each box shows its last test outcome (the wizard lists them below instead). */
  showOutcomes: boolean;
}) {
  const { form } = state;
  return (
    <div className="acct-servers">
      {serverProtocols(form).map((protocol) => (
        <ServerBox
          key={protocol}
          form={form}
          protocol={protocol}
          errors={state.errors}
          onPatch={(change) => state.patchServer(protocol, change)}
          testing={state.testing}
          outcome={showOutcomes ? state.outcomes.find((o) => o.protocol === protocol) : undefined}
          onTest={form.auth === 'password' ? () => void state.test(protocol, { password: typedPassword }) : undefined}
        />
      ))}
    </div>
  );
}
