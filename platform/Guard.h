#pragma once
// The guard around every event handler. Qt must never see an exception cross
// its event loop: a handler runs through Guard, and an error escaping it is
// shown in an error box (its text with a full stop added when missing) while
// the event loop goes on.
#include <QObject>
#include <QString>
#include <exception>
#include <tuple>
#include <type_traits>
#include <utility>

// Shows an escaped error as the event loop does.
void ShowException(const std::exception &e);
// The message of an error box: the text, with a full stop unless it ends in one.
QString ErrorBoxText(const QString &message);

// Runs an event handler; an error escaping it is shown in an error box.
// True when the handler failed (and its error has been shown). A template,
// so that the application object can run every event through it at no cost.
template <class Handler>
bool Guard(Handler &&handler)
{
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception &e) {
        ShowException(e);
        return true;
    }
    return false;
}

namespace GuardDetail {

template <class F, class Args, std::size_t... I>
constexpr bool TakesFirst(std::index_sequence<I...>)
{
    return std::is_invocable_v<F &, std::tuple_element_t<I, Args>...>;
}

// Calls f with as many of the leading arguments as it takes, as Qt does for
// a slot that takes fewer arguments than its signal.
template <class F, class Args, std::size_t N = std::tuple_size_v<Args>>
void CallWithLeading(F &f, Args &args)
{
    if constexpr (N == 0 || TakesFirst<F, Args>(std::make_index_sequence<N>()))
        [&]<std::size_t... I>(std::index_sequence<I...>) { f(std::get<I>(args)...); }(std::make_index_sequence<N>());
    else
        CallWithLeading<F, Args, N - 1>(f, args);
}

} // namespace GuardDetail

// Connects a signal to a handler that runs through Guard. The handler gets
// the signal's leading arguments, as many as it takes. (The stated return
// type keeps Qt's count of the arguments from instantiating the body.)
template <class Sender, class Signal, class Fn>
QMetaObject::Connection On(Sender *sender, Signal signal, QObject *context, Fn &&fn)
{
    return QObject::connect(sender, signal, context, [f = std::forward<Fn>(fn)](auto &&...args) mutable -> void {
        auto all = std::forward_as_tuple(args...);
        Guard([&] { GuardDetail::CallWithLeading(f, all); });
    });
}
