// Objects by name, in creation order, so a lookup by name reads only the objects of that name.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

namespace aranea::core {

class Object;

class NameIndex {
public:
    // Files o under its current name.
    void add(Object* o);
    // Moves o from old_name to its current name.
    void rename(Object* o, const std::string& old_name);
    // Objects of that name, oldest first; empty when none.
    const std::vector<Object*>& named(const std::string& name) const;
    // Drops every object marked for destruction whose name is in names.
    void drop_destroyed(const std::vector<std::string>& names);
    void clear() { by_name_.clear(); }

private:
    std::unordered_map<std::string, std::vector<Object*>> by_name_;
};

}  // namespace aranea::core
